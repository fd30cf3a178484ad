#pragma once
#include "platform/TextList.h"

#include <string_view>

// Splits text at every occurrence of separator into list (emptied first). n separators give
// n + 1 fields, empty ones included. Returns the number of fields, or -1 when filling failed.
int SplitAtChar(std::string_view text, char separator, vt::TStringList& list);

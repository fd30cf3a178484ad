#pragma once
// JSON text for the outputs that write it by hand.
#include <string>

// A JSON string literal (quotes included) of UTF-8 text.
std::string JsonString(const std::string& utf8);

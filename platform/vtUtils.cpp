/*
 * Cuts a text into fields at a separator and reports an exception as -1; the list may then hold
 * only some of the fields.
 */
#include "platform/vtUtils.h"

int SplitAtChar(std::string_view text, char separator, vt::TStringList& list) {
    try {
        list.clear();
        std::string field;
        for (char c : text) {
            if (c == separator) {
                list.push_back(std::move(field));
                field.clear();
            } else {
                field += c;
            }
        }
        // The text after the last separator is a field too, so an empty text gives one empty
        // field.
        list.push_back(std::move(field));
        return static_cast<int>(list.size());
    } catch (...) {
        return -1;
    }
}

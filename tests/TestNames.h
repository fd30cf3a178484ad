#pragma once
// Names of parameterised cases as ctest lists them: only [A-Za-z0-9_], made from the case itself.
#include <cstddef>
#include <string>
#include <string_view>

// Letters and digits stay, a sign before a number reads "Neg", and every other run of characters
// becomes one '_'. An empty text is "Empty"; long texts keep their first 48 characters.
inline std::string TestName(std::string_view text) {
    std::string name;
    for (std::size_t i = 0; i < text.size() && name.size() < 48; ++i) {
        const char c = text[i];
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            name += c;
        else if (c == '-' && (name.empty() || name.back() == '_') && i + 1 < text.size() &&
                 text[i + 1] >= '0' && text[i + 1] <= '9')
            name += "Neg";
        else if (!name.empty() && name.back() != '_')
            name += '_';
    }
    while (!name.empty() && name.back() == '_')
        name.pop_back();
    return name.empty() ? "Empty" : name;
}

// For texts that may read alike once reduced: the case's index first keeps the names apart.
inline std::string TestName(std::size_t index, std::string_view text) {
    return "Case" + std::to_string(index) + "_" + TestName(text);
}

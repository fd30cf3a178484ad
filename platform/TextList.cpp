#include "platform/TextList.h"

#include "platform/Exceptions.h"

#include <cctype>

namespace vt {

namespace {
[[noreturn]] void IndexError(std::size_t index) {
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}
} // namespace

const std::string& ListAt(const TStringList& list, std::size_t index) {
    if (index >= list.size())
        IndexError(index);
    return list[index];
}

std::string& ListAt(TStringList& list, std::size_t index) {
    if (index >= list.size())
        IndexError(index);
    return list[index];
}

TStringList SplitLines(std::string_view text) {
    TStringList lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            lines.emplace_back(text.substr(start, i - start));
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < text.size())
        lines.emplace_back(text.substr(start));
    return lines;
}

std::string JoinLines(const TStringList& lines, std::string_view lineBreak) {
    std::string out;
    for (const auto& line : lines) {
        out += line;
        out += lineBreak;
    }
    return out;
}

static bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string ValueOf(const TStringList& list, std::string_view name) {
    for (const auto& entry : list) {
        const auto eq = entry.find('=');
        if (eq != std::string::npos && EqualsNoCase(std::string_view(entry).substr(0, eq), name))
            return entry.substr(eq + 1);
    }
    return {};
}

std::string Trim(std::string_view text) {
    std::size_t b = 0, e = text.size();
    while (b < e && static_cast<unsigned char>(text[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ')
        --e;
    return std::string(text.substr(b, e - b));
}

} // namespace vt

#pragma once
// What a Find text asks for: a MAC address (or the start of one) in any common notation, an
// IPv4 or IPv6 address, or a piece of a device name. Bad MAC notation raises EFindText.
#include "platform/Exceptions.h"
#include "platform/MacAddress.h"

#include <cstdint>
#include <string>

class EFindText : public vt::Exception {
public:
    using vt::Exception::Exception;
};

enum class TFindKind {
    Mac,       // MacLow..MacHigh
    Ip,        // Ip
    Name,      // NameLower, a substring of the name
    MacOrName, // hex digits alone ("cafe"): the start of a MAC or a piece of a name
};

struct TFindQuery {
    TFindKind Kind = TFindKind::Name;
    // MACs as 48-bit numbers: the prefix's range, MacLow <= mac < MacHigh.
    int64_t MacLow = 0;
    int64_t MacHigh = 0;
    int MacDigits = 0;     // hex digits given, 12 for a whole address
    std::string Ip;        // dotted, without leading zeros; IPv6 in its recommended form
    std::string NameLower; // the trimmed text, ASCII letters in lower case
};

// Reads a Find text: aa:bb:cc:dd:ee:ff, AA-BB-CC-DD-EE-FF, aabb.ccdd.eeff, aabbccddeeff, or
// the start of any of them (a trailing separator is allowed); a dotted IPv4 address; an IPv6
// address in any standard form, with or without brackets; else a name. Raises EFindText for an empty text and
// for a MAC notation that is broken (groups of the wrong size, mixed separators, a letter that is not hex,
// more than 12 digits).
TFindQuery ParseFindText(const std::string& text);

// ASCII letters in lower case; other bytes as they are.
std::string AsciiLower(const std::string& text);

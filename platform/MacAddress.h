#pragma once
// A MAC address as a 48-bit value: one parser for every notation people type or agents show
// (aa:bb:cc:dd:ee:ff, AA-BB-CC-DD-EE-FF, aabb.ccdd.eeff, aabbccddeeff) and one display form,
// "AA-BB-CC-DD-EE-FF", the form the rows show.
#include "platform/Exceptions.h"

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// A text that is no MAC address; the message says why ("'aa:zz' is not a MAC address: 'z' is
// not a hex digit.").
class EMacAddress : public vt::Exception {
public:
    using vt::Exception::Exception;
};

// The start of a MAC address: the addresses Low <= mac < High, from Digits hex digits (12 for a
// whole address).
struct TMacPrefix {
    uint64_t Low = 0;
    uint64_t High = 0;
    int Digits = 0;
};

// Reads a MAC address or the start of one: hex digits in groups of two joined by ":" or "-",
// in groups of four joined by ".", or with no separator at all; the last group may be short
// and a trailing separator is allowed ("aa:bb:"). Raises EMacAddress for mixed separators,
// groups of the wrong size, a character that is not a hex digit, no digits or more than 12.
TMacPrefix ParseMacPrefix(const std::string& text);

class TMacAddress {
public:
    constexpr TMacAddress() = default;
    // The low 48 bits of value.
    static constexpr TMacAddress FromNumber(uint64_t value) {
        TMacAddress mac;
        mac.FValue = value & 0xFFFFFFFFFFFFull;
        return mac;
    }
    // The first six octets of a value (an agent's PhysAddress); none for fewer than six.
    static std::optional<TMacAddress> FromOctets(const std::string& octets);
    // A whole address in any notation of ParseMacPrefix; raises EMacAddress otherwise.
    static TMacAddress Parse(const std::string& text);
    // The same without the error: none for a text that is no whole MAC address.
    static std::optional<TMacAddress> TryParse(const std::string& text);

    constexpr uint64_t Number() const { return FValue; }
    // "AA-BB-CC-DD-EE-FF".
    std::string Text() const;

    friend constexpr bool operator==(TMacAddress, TMacAddress) = default;
    friend constexpr auto operator<=>(TMacAddress, TMacAddress) = default;

private:
    uint64_t FValue = 0;
};

template <> struct std::hash<TMacAddress> {
    std::size_t operator()(TMacAddress mac) const noexcept { return std::hash<uint64_t>{}(mac.Number()); }
};

/*
 * Turns numbers, OID texts and lengths into BER and back into text. The encoders return plain
 * strings that callers nest with EncodeTLV, while the decoders advance an index owned by the
 * caller, so successive calls walk through a message. DecodeItem ties the decoders together by
 * choosing the text form from the tag, and it steps into constructed items instead of over them.
 * BerMalformation is a separate structural check that produces no values, and CompareOID works on
 * OID texts alone.
 */
#include "snmp/vtASN1util.h"

#include "platform/Convert.h"

#include <charconv>
#include <vector>

namespace {

// Read cursor over a byte string: every read checks that the byte exists.
class TBerCursor {
public:
    // Holds the caller's index by reference, so each read moves it for the caller as well.
    // DecodeItem depends on this when it mixes its own cursor with DecodeLength on the same pos.
    TBerCursor(const std::string& data, std::size_t& pos) : FData(data), FPos(pos) {}

    // An index beyond the end counts as nothing left; the bare unsigned subtraction would wrap to
    // a huge number.
    std::size_t Remaining() const { return FPos < FData.size() ? FData.size() - FPos : 0; }
    bool AtEnd() const { return Remaining() == 0; }

    bool ReadByte(std::uint8_t& b) {
        if (AtEnd())
            return false;
        b = static_cast<std::uint8_t>(FData[FPos]);
        ++FPos;
        return true;
    }

    // Takes count bytes; the caller has checked Remaining().
    std::string Take(std::size_t count) {
        std::string s = FData.substr(FPos, count);
        FPos += count;
        return s;
    }

private:
    const std::string& FData;
    std::size_t& FPos;
};

// Big-endian accumulation in 64 bits: longer contents keep their last eight bytes.
std::uint64_t BigEndian(const std::string& content) {
    std::uint64_t v = 0;
    for (char c : content)
        v = (v << 8) | static_cast<std::uint8_t>(c);
    return v;
}

std::string DecimalText(std::uint64_t v) {
    // The largest 64-bit value has 20 digits. to_chars writes no terminating NUL, hence the end
    // pointer below.
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

const char HexDigits[] = "0123456789ABCDEF";

} // namespace

std::string EncodeLength(std::size_t length) {
    if (length < 0x80)
        return std::string(1, static_cast<char>(length));
    std::string bytes;
    // Takes the low byte first and puts each next one in front: 300 gives 2C, then 01, and the
    // result is 82 01 2C.
    for (std::size_t v = length; v != 0; v >>= 8)
        bytes.insert(bytes.begin(), static_cast<char>(v & 0xFF));
    return static_cast<char>(0x80 | bytes.size()) + bytes;
}

std::int32_t DecodeLength(const std::string& message, std::size_t& pos) {
    TBerCursor cur(message, pos);
    std::uint8_t first = 0;
    if (!cur.ReadByte(first))
        return -1;
    if (first < 0x80)
        return first;
    std::uint32_t length = 0;
    for (int count = first & 0x7F; count > 0; --count) {
        std::uint8_t b = 0;
        if (!cur.ReadByte(b))
            return -1;
        length = (length << 8) | b;
    }
    // A length with bit 31 set comes out negative, so callers that test for < 0 refuse it together
    // with a truncated one.
    return static_cast<std::int32_t>(length);
}

std::string EncodeTLV(const std::string& content, std::uint8_t tag) {
    return static_cast<char>(tag) + EncodeLength(content.size()) + content;
}

std::string EncodeInteger(std::int32_t value) {
    std::string bytes;
    std::uint32_t u = static_cast<std::uint32_t>(value);
    for (int i = 3; i >= 0; --i)
        bytes += static_cast<char>((u >> (8 * i)) & 0xFF);
    // Drop leading bytes that only repeat the sign of the next byte.
    std::size_t skip = 0;
    // Stops at three so that 0 and -1 keep one byte. 128 starts as 00 00 00 80 and ends as 00 80:
    // the remaining zero stays, because 80 alone would read as -128.
    while (skip < 3) {
        const auto b0 = static_cast<std::uint8_t>(bytes[skip]);
        const auto b1 = static_cast<std::uint8_t>(bytes[skip + 1]);
        if ((b0 == 0x00 && (b1 & 0x80) == 0) || (b0 == 0xFF && (b1 & 0x80) != 0))
            ++skip;
        else
            break;
    }
    return bytes.substr(skip);
}

std::string EncodeUnsigned(std::uint32_t value) {
    std::string bytes;
    // The body runs once even for 0, which therefore gives one zero byte and not an empty content.
    do {
        bytes.insert(bytes.begin(), static_cast<char>(value & 0xFF));
        value >>= 8;
    } while (value != 0);
    return bytes;
}

std::string EncodeSubId(std::int64_t value) {
    std::uint64_t u = static_cast<std::uint64_t>(value);
    // The last byte is made first, without the continuation bit, and the higher groups go in front
    // of it: 311 is 2 * 128 + 55 and becomes 82 37.
    std::string bytes(1, static_cast<char>(u & 0x7F));
    for (u >>= 7; u != 0; u >>= 7)
        bytes.insert(bytes.begin(), static_cast<char>(0x80 | (u & 0x7F)));
    return bytes;
}

std::int64_t DecodeSubId(const std::string& content, std::size_t& pos) {
    TBerCursor cur(content, pos);
    std::uint64_t value = 0;
    std::uint8_t b = 0;
    // Consumes at least one byte whenever pos is inside the content, which is what lets the loop
    // in DecodeOID end. For 82 37 the value goes from 2 to 2 * 128 + 55 = 311.
    while (cur.ReadByte(b)) {
        value = (value << 7) | (b & 0x7F);
        if ((b & 0x80) == 0)
            break;
    }
    return static_cast<std::int64_t>(value);
}

std::int64_t NextArc(std::string& oid) {
    const auto dot = oid.find('.');
    std::string arc;
    if (dot == std::string::npos) {
        arc = oid;
        // An empty rest is the sign for EncodeOID that no arcs are left.
        oid.clear();
    } else {
        arc = oid.substr(0, dot);
        oid.erase(0, dot + 1);
    }
    return vt::StrToInt64(arc);
}

std::string EncodeOID(const std::string& oid) {
    std::string rest = oid;
    // The first two arcs share one sub-identifier, so "1.3" becomes 40 + 3 = 43, the byte 2B. They
    // need separate statements because each call removes an arc from rest.
    const auto x = static_cast<std::uint64_t>(NextArc(rest));
    const auto y = static_cast<std::uint64_t>(NextArc(rest));
    std::string content = EncodeSubId(static_cast<std::int64_t>(40 * x + y));
    while (!rest.empty())
        content += EncodeSubId(NextArc(rest));
    return content;
}

std::string DecodeOID(const std::string& content) {
    std::string text;
    std::size_t pos = 0;
    bool first = true;
    while (pos < content.size()) {
        const auto v = static_cast<std::uint64_t>(DecodeSubId(content, pos));
        if (first) {
            first = false;
            // Undoes 40 * x + y. Under 0 and 1 the second arc stays below 40, so everything from
            // 80 up belongs to 2: 43 gives "1.3" and 180 gives "2.100".
            const std::uint64_t x = v < 40 ? 0 : v < 80 ? 1 : 2;
            text = DecimalText(x) + "." + DecimalText(v - 40 * x);
        } else {
            text += "." + DecimalText(v);
        }
    }
    return text;
}

std::string DecodeItem(const std::string& message, std::size_t& pos, std::uint8_t& tag) {
    tag = asn1::Null;
    TBerCursor cur(message, pos);
    // Guarantees a tag and a first length byte, which is why the result of ReadByte is not tested
    // below.
    if (cur.Remaining() < 2)
        return {};
    cur.ReadByte(tag);
    const std::int32_t length = DecodeLength(message, pos);
    if (length < 0 || static_cast<std::size_t>(length) > cur.Remaining())
        return {};
    // Returns before the content is taken, so the next call reads the first item inside: a
    // SEQUENCE gives "$30" and pos stands on its first child.
    if (tag & 0x20) {
        std::string text = "$";
        text += HexDigits[tag >> 4];
        text += HexDigits[tag & 0x0F];
        return text;
    }
    const std::string content = cur.Take(static_cast<std::size_t>(length));
    switch (tag) {
    case asn1::Integer: {
        std::uint64_t v = BigEndian(content);
        // Sign-extend from the first byte that is kept (the last eight).
        const std::size_t kept = content.size() < 8 ? content.size() : 8;
        // FF 38 accumulates to 65336; setting all bits above the lower 16 turns it into -200.
        // Eight kept bytes already fill the number, and shifting by 64 would be undefined.
        if (kept > 0 && kept < 8 && (static_cast<std::uint8_t>(content[content.size() - kept]) & 0x80))
            v |= ~std::uint64_t{0} << (8 * kept);
        const auto s = static_cast<std::int64_t>(v);
        // The magnitude is formed in unsigned arithmetic, since negating the smallest 64-bit
        // number as a signed value would overflow.
        if (s < 0)
            return "-" + DecimalText(0 - v);
        return DecimalText(v);
    }
    case asn1::OctetString:
    case asn1::Opaque:
        return content;
    case asn1::ObjectId:
        return DecodeOID(content);
    case asn1::IpAddress: {
        std::string text;
        for (std::size_t i = 0; i < content.size(); ++i) {
            if (i > 0)
                text += '.';
            text += DecimalText(static_cast<std::uint8_t>(content[i]));
        }
        return text;
    }
    case asn1::Counter32:
    case asn1::Gauge32:
    case asn1::TimeTicks:
        return DecimalText(BigEndian(content));
    default:
        return {};
    }
}

namespace {

// What is wrong with the content of a primitive item, "" when nothing is.
std::string PrimitiveMalformation(std::uint8_t tag, std::string_view content) {
    switch (tag) {
    case asn1::Integer:
        if (content.size() > 8)
            return "an INTEGER of " + std::to_string(content.size()) + " bytes";
        return {};
    case asn1::Counter32:
    case asn1::Gauge32:
    case asn1::TimeTicks:
    case 0x46: // Counter64
        // Nine and not eight, because an unsigned 64-bit value with its top bit set carries a
        // leading zero byte.
        if (content.size() > 9)
            return "an unsigned number of " + std::to_string(content.size()) + " bytes";
        return {};
    case asn1::ObjectId: {
        // The first sub-identifier holds the first two arcs: 40 * x + y, y up to 2^32 - 1.
        std::uint64_t value = 0, limit = 0xFFFFFFFFULL + 80;
        // Testing the limit after each byte also keeps value small enough that the next shift by 7
        // cannot overflow 64 bits. The wider limit applies to the first sub-identifier only.
        for (const char c : content) {
            const auto b = static_cast<std::uint8_t>(c);
            value = (value << 7) | (b & 0x7F);
            if (value > limit)
                return "a sub-identifier longer than 32 bits";
            if ((b & 0x80) == 0) {
                value = 0;
                limit = 0xFFFFFFFFULL;
            }
        }
        if (!content.empty() && (static_cast<std::uint8_t>(content.back()) & 0x80))
            return "an OBJECT IDENTIFIER that ends inside a sub-identifier";
        return {};
    }
    default:
        return {};
    }
}

} // namespace

std::string BerMalformation(std::string_view bytes) {
    // The ends of the constructed items around pos, innermost last; an explicit stack, so that
    // deep nesting costs no recursion.
    std::vector<std::size_t> ends;
    std::size_t pos = 0;
    // Each round handles one item header. The loop ends once no constructed item is open, which is
    // right after the first item, so a lone primitive item takes a single round.
    do {
        const std::size_t limit = ends.empty() ? bytes.size() : ends.back();
        const char* const beyond = ends.empty() ? "the message" : "the item around it";
        // The subtraction cannot wrap: an item's end is checked against its limit before pos moves
        // there, so pos never passes limit.
        if (limit - pos < 2)
            return "an item at byte " + std::to_string(pos) + " runs past the end of " + beyond;
        const auto tag = static_cast<std::uint8_t>(bytes[pos]);
        const auto first = static_cast<std::uint8_t>(bytes[pos + 1]);
        pos += 2;
        std::uint64_t length = first;
        if (first == 0x80)
            return "an indefinite length at byte " + std::to_string(pos - 1);
        if (first & 0x80) {
            const std::size_t count = first & 0x7F;
            if (count > limit - pos)
                return "the length at byte " + std::to_string(pos - 1) + " runs past the end of " + beyond;
            // More than eight bytes would shift the leading ones out of the 64-bit length and make
            // a huge length look small.
            if (count > 8)
                return "a length of " + std::to_string(count) + " bytes at byte " + std::to_string(pos - 1);
            length = 0;
            for (std::size_t i = 0; i < count; ++i)
                length = (length << 8) | static_cast<std::uint8_t>(bytes[pos++]);
        }
        // Compared with the room left, not as pos + length, which could overflow for a length near
        // 2^64.
        if (length > limit - pos)
            return "length " + std::to_string(length) + " runs past the end of " + beyond;
        const std::size_t end = pos + static_cast<std::size_t>(length);
        // A constructed item only records its end, and the next round reads its first child; a
        // primitive one is checked and skipped whole.
        if (tag & 0x20) {
            if (ends.size() >= static_cast<std::size_t>(MaxBerNesting))
                return "items nested more than " + std::to_string(MaxBerNesting) + " deep";
            ends.push_back(end);
        } else {
            if (std::string wrong = PrimitiveMalformation(tag, bytes.substr(pos, end - pos)); !wrong.empty())
                return wrong;
            pos = end;
        }
        // One byte can close several items. In 30 02 30 00 both SEQUENCEs end at 4, so both are
        // popped after the inner header. An empty SEQUENCE is closed here too, before the next
        // round would look for a child.
        while (!ends.empty() && pos == ends.back())
            ends.pop_back();
    } while (!ends.empty());
    return {};
}

int CompareOID(const std::string& a, const std::string& b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        std::uint64_t x = 0, y = 0;
        // Arcs compare as numbers, so "1.10" comes after "1.9", which a plain text comparison
        // would reverse. When there are no digits, from_chars leaves x at 0, and the search for
        // the next dot still moves on.
        const auto ra = std::from_chars(a.data() + i, a.data() + a.size(), x);
        const auto rb = std::from_chars(b.data() + j, b.data() + b.size(), y);
        if (x != y)
            return x < y ? -1 : 1;
        i = a.find('.', static_cast<std::size_t>(ra.ptr - a.data()));
        j = b.find('.', static_cast<std::size_t>(rb.ptr - b.data()));
        i = i == std::string::npos ? a.size() : i + 1;
        j = j == std::string::npos ? b.size() : j + 1;
    }
    const bool aDone = i >= a.size(), bDone = j >= b.size();
    if (aDone && bDone)
        return 0;
    return aDone ? -1 : 1;
}

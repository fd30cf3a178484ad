// .snmprec parsing and the text form of served values.
#include "tools/TestAgent.h"

#include "platform/Convert.h"
#include "snmp/vtASN1util.h"

#include <algorithm>
#include <fstream>
#include <limits>
#include <sstream>

namespace {

bool ParseUnsigned(std::string_view text, std::uint64_t max, std::uint64_t& value) {
    if (text.empty() || text.size() > 20)
        return false;
    std::uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (v > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
            return false;
        v = v * 10 + digit;
    }
    if (v > max)
        return false;
    value = v;
    return true;
}

bool ParseHex(std::string_view text, std::string& bytes) {
    if (text.size() % 2 != 0)
        return false;
    bytes.clear();
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int hi = vt::HexDigitValue(text[i]);
        const int lo = vt::HexDigitValue(text[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        bytes.push_back(static_cast<char>(hi * 16 + lo));
    }
    return true;
}

// Proper BER unsigned content: big-endian, with a leading zero byte when the top bit is set,
// as real agents send Counter32/Gauge32/TimeTicks/Counter64.
std::string UnsignedContent(std::uint64_t value) {
    std::string bytes;
    do {
        bytes.insert(bytes.begin(), static_cast<char>(value & 0xFF));
        value >>= 8;
    } while (value != 0);
    if (static_cast<unsigned char>(bytes.front()) & 0x80)
        bytes.insert(bytes.begin(), '\0');
    return bytes;
}

bool ParseOidArcs(std::string_view oid, std::vector<std::uint64_t>& arcs) {
    arcs.clear();
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = oid.find('.', start);
        const std::string_view arc =
            oid.substr(start, dot == std::string_view::npos ? oid.npos : dot - start);
        std::uint64_t v = 0;
        if (!ParseUnsigned(arc, static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()), v))
            return false;
        arcs.push_back(v);
        if (dot == std::string_view::npos)
            break;
        start = dot + 1;
    }
    return arcs.size() >= 2 && arcs[0] <= 2 && (arcs[0] == 2 || arcs[1] < 40);
}

bool ParseIpAddress(std::string_view text, std::string& bytes) {
    bytes.clear();
    std::size_t start = 0;
    for (int part = 0; part < 4; ++part) {
        const std::size_t dot = text.find('.', start);
        if ((part < 3) == (dot == std::string_view::npos))
            return false;
        std::uint64_t v = 0;
        if (!ParseUnsigned(text.substr(start, part < 3 ? dot - start : text.npos), 255, v))
            return false;
        bytes.push_back(static_cast<char>(v));
        start = dot + 1;
    }
    return true;
}

// Content bytes for one value; false with a reason when the value does not fit the tag.
bool ValueContent(int tag, bool hex, std::string_view value, std::string& content, std::string& reason) {
    if (hex) {
        if (!ParseHex(value, content)) {
            reason = "hex value is not an even number of hex digits";
            return false;
        }
        return true;
    }
    switch (tag) {
    case 0x02: {
        std::int64_t v = 0;
        if (!vt::TryStrToInt64(value, v) || v < std::numeric_limits<std::int32_t>::min() ||
            v > std::numeric_limits<std::int32_t>::max()) {
            reason = "INTEGER value is not a signed 32-bit decimal number";
            return false;
        }
        content = EncodeInteger(static_cast<std::int32_t>(v));
        return true;
    }
    case 0x05:
        content.clear();
        return true;
    case 0x06: {
        std::vector<std::uint64_t> arcs;
        if (!ParseOidArcs(value, arcs)) {
            reason = "OBJECT IDENTIFIER value is not a dotted OID";
            return false;
        }
        content = EncodeOID(std::string(value));
        return true;
    }
    case 0x40:
        if (!ParseIpAddress(value, content)) {
            reason = "IpAddress value is not a dotted IPv4 address";
            return false;
        }
        return true;
    case 0x41:
    case 0x42:
    case 0x43:
    case 0x46: {
        const std::uint64_t max = tag == 0x46 ? std::numeric_limits<std::uint64_t>::max()
                                              : std::numeric_limits<std::uint32_t>::max();
        std::uint64_t v = 0;
        if (!ParseUnsigned(value, max, v)) {
            reason = tag == 0x46 ? "Counter64 value is not an unsigned 64-bit decimal number"
                                 : "value is not an unsigned 32-bit decimal number";
            return false;
        }
        content = UnsignedContent(v);
        return true;
    }
    default: // OCTET STRING, Opaque and anything else: the bytes as they stand
        content.assign(value);
        return true;
    }
}

std::string Shorten(std::string_view line) {
    return line.size() > 80 ? std::string(line.substr(0, 77)) + "..." : std::string(line);
}

} // namespace

int CompareArcs(const std::vector<std::uint64_t>& a, const std::vector<std::uint64_t>& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i)
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

TAgentRecords ParseSnmpRec(std::string_view text, const std::string& sourceName) {
    TAgentRecords records;
    std::size_t lineNo = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line.front() == '#')
            continue;
        auto fail = [&](const std::string& reason) {
            throw ESnmpRecError(sourceName + ":" + std::to_string(lineNo) + ": " + reason + ": \"" +
                                Shorten(line) + "\"");
        };
        const std::size_t bar1 = line.find('|');
        const std::size_t bar2 = bar1 == std::string_view::npos ? bar1 : line.find('|', bar1 + 1);
        if (bar2 == std::string_view::npos)
            fail("expected OID|TAG|VALUE");
        TAgentRecord record;
        record.Oid = std::string(line.substr(0, bar1));
        if (!ParseOidArcs(record.Oid, record.Arcs))
            fail("bad OID");
        std::string_view tagText = line.substr(bar1 + 1, bar2 - bar1 - 1);
        const bool hex = !tagText.empty() && tagText.back() == 'x';
        if (hex)
            tagText.remove_suffix(1);
        std::uint64_t tag = 0;
        if (!ParseUnsigned(tagText, 255, tag))
            fail("bad tag");
        record.Tag = static_cast<std::uint8_t>(tag);
        if ((record.Tag & 0x20) != 0)
            fail("constructed tag cannot be served");
        std::string reason;
        if (!ValueContent(record.Tag, hex, line.substr(bar2 + 1), record.Content, reason))
            fail(reason);
        records.push_back(std::move(record));
    }
    // Stable, so that of equal OIDs the first line stays first and survives unique. Recordings
    // are usually in order already.
    const auto less = [](const TAgentRecord& a, const TAgentRecord& b) {
        return CompareArcs(a.Arcs, b.Arcs) < 0;
    };
    if (!std::is_sorted(records.begin(), records.end(), less))
        std::stable_sort(records.begin(), records.end(), less);
    records.erase(std::unique(records.begin(), records.end(),
                              [](const TAgentRecord& a, const TAgentRecord& b) {
                                  return CompareArcs(a.Arcs, b.Arcs) == 0;
                              }),
                  records.end());
    return records;
}

TAgentRecords LoadSnmpRecFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw ESnmpRecError("Cannot read " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return ParseSnmpRec(text.str(), path);
}

TAgentRecords RecordsFromLines(const vt::TStringList& lines) {
    std::string text;
    for (const auto& line : lines)
        text += line + "\n";
    return ParseSnmpRec(text, "records");
}

std::string RecordText(const TAgentRecord& record) {
    const std::string& c = record.Content;
    switch (record.Tag) {
    case 0x02: {
        std::int64_t v = c.empty() ? 0 : (static_cast<signed char>(c[0]) < 0 ? -1 : 0);
        for (unsigned char b : c)
            v = static_cast<std::int64_t>(static_cast<std::uint64_t>(v) << 8 | b);
        return std::to_string(v);
    }
    case 0x04:
    case 0x44:
        return c;
    case 0x06: {
        std::string text;
        std::uint64_t v = 0;
        bool first = true;
        for (unsigned char b : c) {
            v = v << 7 | (b & 0x7F);
            if (b & 0x80)
                continue;
            if (first) {
                const std::uint64_t x = v < 40 ? 0 : v < 80 ? 1 : 2;
                text = std::to_string(x) + "." + std::to_string(v - 40 * x);
                first = false;
            } else {
                text += "." + std::to_string(v);
            }
            v = 0;
        }
        return text;
    }
    case 0x40: {
        std::string text;
        for (std::size_t i = 0; i < c.size(); ++i)
            text += (i ? "." : "") + std::to_string(static_cast<unsigned char>(c[i]));
        return text;
    }
    case 0x41:
    case 0x42:
    case 0x43: {
        std::uint64_t v = 0;
        for (unsigned char b : c)
            v = v << 8 | b;
        return std::to_string(v);
    }
    default:
        return "";
    }
}

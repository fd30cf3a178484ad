/*
 * Encodes and decodes community-based SNMP messages and runs GetNext walks over a column.
 * TvtSNMPInfo holds one message, with the variable bindings in the parallel lists Names and
 * Values, matched by index. The walk is split in two: WalkRows asks for the next row through a
 * callback, and TvtWalkRows decides whether the answer still belongs to the walk and remembers
 * what was seen. A walk ends quietly when the answer leaves the base or repeats, and with
 * EvtSNMPWalkLimit when it grows too long.
 */
#include "snmp/vtSNMPLib.h"

#include "platform/Convert.h"
#include "snmp/vtASN1util.h"

namespace {

// True when a whole item (tag, length, content) lies at pos.
bool ItemFits(const std::string& message, std::size_t pos) {
    if (pos >= message.size() || message.size() - pos < 2)
        return false;
    // pos is a copy, so the caller's index still stands on the item when DecodeItem reads it
    // afterwards.
    ++pos;
    const std::int32_t length = DecodeLength(message, pos);
    return length >= 0 && static_cast<std::size_t>(length) <= message.size() - pos;
}

// Keeps a single byte, so only 0 to 127 arrive unchanged: 200 becomes C8, which reads back as -56.
std::string LowByteInteger(std::int32_t value) {
    return EncodeTLV(std::string(1, static_cast<char>(value & 0xFF)), asn1::Integer);
}

} // namespace

// True when the arcs of oid begin with all the arcs of base and go on: "1.3.6.1.2.1.2.2.1.10.5"
// starts with the text "1.3.6.1.2.1.2.2.1.1" but is not under it.
bool UnderBaseOID(const std::string& oid, const std::string& base) {
    // The size test excludes the base itself and makes sure that oid[base.size()] below exists.
    if (oid.size() <= base.size() || oid.compare(0, base.size(), base) != 0)
        return false;
    return base.empty() || base.back() == '.' || oid[base.size()] == '.';
}

// ---------------------------------------------------------------------------------------
// Value encoders

std::string EncodeIpAddress(const std::string& text) {
    std::string rest = text;
    std::string bytes;
    // Three parts are cut off and the rest is the fourth, so the result is four bytes whatever the
    // text: "10.1" gives 10, 1, 0, 0.
    for (int i = 0; i < 3; ++i) {
        const auto dot = rest.find('.');
        std::string part;
        if (dot == std::string::npos) {
            part = rest;
            rest.clear();
        } else {
            part = rest.substr(0, dot);
            rest.erase(0, dot + 1);
        }
        bytes += static_cast<char>(vt::StrToIntDef(part, 0) & 0xFF);
    }
    bytes += static_cast<char>(vt::StrToIntDef(rest, 0) & 0xFF);
    return bytes;
}

// Returns only the content; the caller adds tag and length. A numeric text that cannot be read
// becomes 0, and for a tag without a case the text is passed on byte for byte.
std::string EncodeValue(const std::string& text, int tag) {
    switch (tag) {
    case asn1::Integer:
        return EncodeInteger(vt::StrToIntDef(text, 0));
    case asn1::Null:
        return {};
    case asn1::ObjectId:
        return EncodeOID(text);
    case asn1::IpAddress:
        return EncodeIpAddress(text);
    case asn1::Counter32:
    case asn1::Gauge32:
    case asn1::TimeTicks:
        return EncodeUnsigned(static_cast<std::uint32_t>(vt::StrToIntDef(text, 0)));
    default:
        return text;
    }
}

std::string ErrorStatusText(int status) {
    switch (status) {
    case 0:
        return "noError";
    case 1:
        return "tooBig";
    case 2:
        return "noSuchName";
    case 3:
        return "badValue";
    case 4:
        return "readOnly";
    case 5:
        return "genErr";
    // Other codes stand as their number, so 6 reads "error-status 6 (6)" in the exception text.
    default:
        return std::to_string(status);
    }
}

EvtSNMPErrorStatus::EvtSNMPErrorStatus(int status, int index, const std::string& host)
    : EvtSNMPErrorStatus(status, index, host, ErrorStatusText(status)) {}

EvtSNMPErrorStatus::EvtSNMPErrorStatus(int status, int index, const std::string& host,
                                       const std::string& statusText)
    : vt::Exception("The agent " + host + " answered with error-status " + statusText + " (" +
                    std::to_string(status) + "), error-index " + std::to_string(index) + "."),
      ErrorStatus(status), ErrorIndex(index) {}

EvtSNMPWalkLimit::EvtSNMPWalkLimit(const std::string& baseOID, int rows)
    : vt::Exception("The walk of " + baseOID + " stopped after " + std::to_string(rows) +
                    " rows: the agent keeps answering inside the column.") {}

// ---------------------------------------------------------------------------------------
// TvtSNMPInfo

void TvtSNMPInfo::Reset() {
    // Community is left out on purpose of this list: ChangeCommunity assigns it right after the
    // call.
    Version = 0;
    Port = 0;
    Host.clear();
    PDUType = 0;
    RequestID = 0;
    ErrorStatus = 0;
    ErrorIndex = 0;
    Names.clear();
    Values.clear();
}

// A different community empties the rest of the message; the same one leaves the bindings where
// they are.
void TvtSNMPInfo::ChangeCommunity(const std::string& community) {
    if (community == Community)
        return;
    Reset();
    Community = community;
}

void TvtSNMPInfo::PadValues() {
    while (Values.size() < Names.size())
        Values.push_back({});
}

void TvtSNMPInfo::AddVarBind(const std::string& name, const std::string& value, int tag) {
    // Names may have been added without values. With three names and one value, the list is filled
    // to three first, so the new value does not slide to the second name.
    PadValues();
    Names.push_back(name);
    const std::size_t index = Names.size() - 1;
    if (Values.size() > Names.size())
        Values[index] = {value, tag};
    else
        Values.push_back({value, tag});
}

// A name that is no valid OID text, such as "1", makes EncodeOID raise, and no message is
// returned.
std::string TvtSNMPInfo::Encode() {
    PadValues();
    std::string list;
    for (std::size_t i = 0; i < Names.size(); ++i) {
        // Tag 0 stands for a value without a type, which is sent as an OCTET STRING.
        const int tag = Values[i].Tag == 0 ? asn1::OctetString : Values[i].Tag;
        list += EncodeTLV(EncodeTLV(EncodeOID(Names[i]), asn1::ObjectId) +
                              EncodeTLV(EncodeValue(Values[i].Text, tag), static_cast<std::uint8_t>(tag)),
                          asn1::Sequence);
    }
    // The request-id is an ordinary INTEGER so that answers can be matched to requests.
    const std::string pdu = EncodeTLV(EncodeInteger(RequestID), asn1::Integer) + LowByteInteger(ErrorStatus) +
                            LowByteInteger(ErrorIndex) + EncodeTLV(list, asn1::Sequence);
    return EncodeTLV(LowByteInteger(Version) + EncodeTLV(Community, asn1::OctetString) +
                         EncodeTLV(pdu, static_cast<std::uint8_t>(PDUType & 0xFF)),
                     asn1::Sequence);
}

bool TvtSNMPInfo::Decode(const std::string& bytes) {
    // Starts behind the outer tag, which is not examined.
    std::size_t pos = 1;
    const std::int32_t outer = DecodeLength(bytes, pos);
    if (outer < 0)
        return false;
    bool complete = pos <= bytes.size() && static_cast<std::size_t>(outer) <= bytes.size() - pos;
    // If the outer length promises more than has arrived, the header fields are still read as far
    // as they go, but the bindings are skipped and the result is false.
    const std::size_t end = complete ? pos + static_cast<std::size_t>(outer) : bytes.size();
    std::uint8_t tag = 0;
    // DecodeItem returns "" both for a truncated item and for an empty one, so ItemFits has to
    // look first. Once complete is false it stays false.
    auto next = [&](std::string& text) {
        if (!ItemFits(bytes, pos))
            complete = false;
        text = DecodeItem(bytes, pos, tag);
    };
    std::string text;
    next(text);
    Version = vt::StrToIntDef(text, 0);
    next(text);
    ChangeCommunity(text);
    // The PDU is constructed: this call yields its tag as the PDU type and leaves pos on the
    // request-id.
    next(text);
    PDUType = tag;
    next(text);
    RequestID = vt::StrToIntDef(text, 0);
    next(text);
    ErrorStatus = vt::StrToIntDef(text, 0);
    next(text);
    ErrorIndex = vt::StrToIntDef(text, 0);
    // Steps into the binding list; its text is not used.
    next(text);
    while (complete && pos < end) {
        std::string name, value;
        // Opens the SEQUENCE of one binding. The value has to be read last, because tag keeps the
        // type of the latest item and AddVarBind needs the value's.
        next(text);
        next(name);
        next(value);
        if (!complete)
            break;
        AddVarBind(name, value, tag);
    }
    return complete;
}

// ---------------------------------------------------------------------------------------
// TvtSNMP

TvtSNMP::TvtSNMP() : TvtUDPSocket(161) {}

void TvtSNMP::SetTimeout(int ms) {
    FTimeout = ms;
    SetReceiveTimeout(ms);
    SetSendTimeout(ms);
}

// ---------------------------------------------------------------------------------------
// Walks

TvtWalkRows::TvtWalkRows(std::string baseOID, int maxRows, vt::TStringList& oids, vt::TStringList& values)
    : FBase(std::move(baseOID)), FMaxRows(maxRows), FOids(oids), FValues(values) {}

// Rebuilds the state of a walk from the rows already collected, so that it goes on after the last
// of them. Those rows count towards maxRows and are refused if the agent sends them again.
TvtWalkRows TvtWalkRows::Resumed(std::string baseOID, int maxRows, vt::TStringList& oids,
                                 vt::TStringList& values) {
    TvtWalkRows rows(std::move(baseOID), maxRows, oids, values);
    for (const std::string& oid : oids) {
        if (!rows.FLast.empty() && CompareOID(oid, rows.FLast) <= 0)
            ++rows.FOutOfOrder;
        rows.FSeen.insert(oid);
        rows.FLast = oid;
    }
    rows.FCount = static_cast<int>(oids.size());
    return rows;
}

bool TvtWalkRows::Take(const std::string& oid, const std::string& value) {
    // A repeated OID means the agent is going in circles. Remembering all OIDs, not just the last,
    // also catches longer loops.
    if (!UnderBaseOID(oid, FBase) || FSeen.count(oid) != 0)
        return false;
    // Tested after the normal ends, so a column of exactly maxRows rows finishes without an
    // exception: with a limit of 2, only a third new row inside the base throws, and the lists
    // keep their two.
    if (FCount >= FMaxRows)
        throw EvtSNMPWalkLimit(FBase, FCount);
    FOids.push_back(oid);
    FValues.push_back(value);
    ++FCount;
    // A row that does not sort after its predecessor is counted but kept, since some agents answer
    // out of order; FSeen, not the order, prevents an endless walk.
    if (!FLast.empty() && CompareOID(oid, FLast) <= 0)
        ++FOutOfOrder;
    FSeen.insert(oid);
    FLast = oid;
    return true;
}

int WalkRows(const std::string& baseOID, int maxRows, const TvtGetNextStep& next, vt::TStringList& oids,
             vt::TStringList& values, int* outOfOrder) {
    TvtWalkRows rows(baseOID, maxRows, oids, values);
    return WalkRows(rows, next, outOfOrder);
}

int WalkRows(TvtWalkRows& rows, const TvtGetNextStep& next, int* outOfOrder) {
    std::string value, oid;
    // A fresh walk asks for what follows the base, a resumed one for what follows its last row.
    bool more = next(rows.Last().empty() ? rows.Base() : rows.Last(), value, oid);
    while (more && rows.Take(oid, value)) {
        // Updated after each row, so the caller has the count even if a later step throws. With no
        // new row it is left untouched.
        if (outOfOrder)
            *outOfOrder = rows.OutOfOrder();
        more = next(rows.Last(), value, oid);
    }
    // Includes the rows a resumed walk started with, not just the new ones.
    return rows.Count();
}

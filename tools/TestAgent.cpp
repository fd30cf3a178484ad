// The serving side of the test agent: sockets, request decoding, answers and faults.
#include "tools/TestAgent.h"

#include "snmp/vtASN1util.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <iostream>

namespace {

using TClock = std::chrono::steady_clock;

// A broken message: the outer SEQUENCE promises far more bytes than follow.
const std::string DefaultMalformed("\x30\x82\x7F\xFF\x02\x01\x00\x04\x06public\xA2", 15);

// Reads a tag and a length at pos; false when the item does not fit before end.
bool ReadHeader(const std::string& d, std::size_t& pos, std::size_t end, std::uint8_t& tag,
                std::size_t& len) {
    if (pos + 2 > end)
        return false;
    tag = static_cast<std::uint8_t>(d[pos++]);
    const std::int32_t l = DecodeLength(d, pos);
    if (l < 0 || pos > end || static_cast<std::size_t>(l) > end - pos)
        return false;
    len = static_cast<std::size_t>(l);
    return true;
}

bool ReadItem(const std::string& d, std::size_t& pos, std::size_t end, std::uint8_t wantTag,
              std::string& content) {
    std::uint8_t tag = 0;
    std::size_t len = 0;
    if (!ReadHeader(d, pos, end, tag, len) || tag != wantTag)
        return false;
    content = d.substr(pos, len);
    pos += len;
    return true;
}

std::vector<std::uint64_t> ArcsOf(const std::string& oidContent) {
    std::vector<std::uint64_t> arcs;
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < oidContent.size(); ++i) {
        const auto b = static_cast<unsigned char>(oidContent[i]);
        v = v << 7 | (b & 0x7F);
        if ((b & 0x80) && i + 1 < oidContent.size())
            continue;
        if (arcs.empty()) {
            const std::uint64_t x = v < 40 ? 0 : v < 80 ? 1 : 2;
            arcs.push_back(x);
            arcs.push_back(v - 40 * x);
        } else {
            arcs.push_back(v);
        }
        v = 0;
    }
    return arcs;
}

} // namespace

bool DecodeAgentRequest(const std::string& d, TAgentRequest& req) {
    std::size_t pos = 0;
    std::uint8_t tag = 0;
    std::size_t len = 0;
    if (!ReadHeader(d, pos, d.size(), tag, len) || tag != 0x30)
        return false;
    const std::size_t msgEnd = pos + len;
    std::string version;
    if (!ReadItem(d, pos, msgEnd, 0x02, version) || version.size() != 1 || version[0] < 0 || version[0] > 1)
        return false; // SNMP v1 and v2c only
    req.Version = version[0];
    if (!ReadItem(d, pos, msgEnd, 0x04, req.Community))
        return false;
    if (!ReadHeader(d, pos, msgEnd, tag, len) || tag < 0xA0 || tag > (req.Version == 1 ? 0xA5 : 0xA4))
        return false;
    req.PDUType = tag;
    const std::size_t pduEnd = pos + len;
    std::string first, second;
    if (!ReadItem(d, pos, pduEnd, 0x02, req.RequestIdContent) || req.RequestIdContent.empty() ||
        req.RequestIdContent.size() > 4 || !ReadItem(d, pos, pduEnd, 0x02, first) ||
        !ReadItem(d, pos, pduEnd, 0x02, second))
        return false;
    // GetBulk's non-repeaters and max-repetitions: small non-negative numbers only.
    const auto small = [](const std::string& content, int& value) {
        value = 0;
        if (content.empty() || content.size() > 2 || (content[0] & 0x80))
            return false;
        for (unsigned char b : content)
            value = value << 8 | b;
        return true;
    };
    if (req.PDUType == 0xA5 && (!small(first, req.NonRepeaters) || !small(second, req.MaxRepetitions)))
        return false;
    if (!ReadHeader(d, pos, pduEnd, tag, len) || tag != 0x30)
        return false;
    const std::size_t listEnd = pos + len;
    while (pos < listEnd) {
        if (!ReadHeader(d, pos, listEnd, tag, len) || tag != 0x30)
            return false;
        const std::size_t vbEnd = pos + len;
        TAgentVarBind vb;
        if (!ReadItem(d, pos, vbEnd, 0x06, vb.NameContent) || vb.NameContent.empty())
            return false;
        vb.Arcs = ArcsOf(vb.NameContent);
        if (!ReadHeader(d, pos, vbEnd, vb.Tag, len))
            return false;
        vb.Content = d.substr(pos, len);
        pos = vbEnd;
        req.VarBinds.push_back(std::move(vb));
    }
    return true;
}

std::string EncodeAgentResponse(const std::string& community, const std::string& requestIdContent,
                                int errorStatus, int errorIndex, const std::string& varBinds, int version) {
    const std::string pdu = EncodeTLV(requestIdContent, 0x02) + EncodeTLV(EncodeInteger(errorStatus), 0x02) +
                            EncodeTLV(EncodeInteger(errorIndex), 0x02) + EncodeTLV(varBinds, 0x30);
    return EncodeTLV(
        EncodeTLV(EncodeInteger(version), 0x02) + EncodeTLV(community, 0x04) + EncodeTLV(pdu, 0xA2), 0x30);
}

namespace {

std::string EncodeVarBind(const std::string& nameContent, std::uint8_t tag, const std::string& content) {
    return EncodeTLV(EncodeTLV(nameContent, 0x06) + EncodeTLV(content, tag), 0x30);
}

std::string EchoVarBinds(const TAgentRequest& req) {
    std::string out;
    for (const auto& vb : req.VarBinds)
        out += EncodeVarBind(vb.NameContent, vb.Tag, vb.Content);
    return out;
}

// Varbind bytes of a GetBulk answer at most, so that it fits one datagram.
constexpr std::size_t BulkAnswerLimit = 60000;

using TSuccessors = std::map<std::vector<std::uint64_t>, std::vector<std::uint64_t>>;

// The record a successor entry names for arcs, or null when there is none.
const TAgentRecord* Successor(const TAgentRecords& records, const TSuccessors& successors,
                              const std::vector<std::uint64_t>& arcs) {
    const auto entry = successors.find(arcs);
    if (entry == successors.end())
        return nullptr;
    auto it = std::lower_bound(records.begin(), records.end(), entry->second,
                               [](const TAgentRecord& r, const std::vector<std::uint64_t>& a) {
                                   return CompareArcs(r.Arcs, a) < 0;
                               });
    return it != records.end() && CompareArcs(it->Arcs, entry->second) == 0 ? &*it : nullptr;
}

// The varbinds of a v2c GetBulk answer; records in OID order unless successors say otherwise.
std::string BulkVarBinds(const TAgentRecords& records, const TSuccessors& successors,
                         const TAgentRequest& req) {
    // Next record after arcs, or null past the end of the view.
    const auto after = [&records,
                        &successors](const std::vector<std::uint64_t>& arcs) -> const TAgentRecord* {
        if (const TAgentRecord* chosen = Successor(records, successors, arcs))
            return chosen;
        auto it = std::upper_bound(records.begin(), records.end(), arcs,
                                   [](const std::vector<std::uint64_t>& a, const TAgentRecord& r) {
                                       return CompareArcs(a, r.Arcs) < 0;
                                   });
        return it == records.end() ? nullptr : &*it;
    };
    std::string out;
    const std::size_t nonRepeaters = std::min<std::size_t>(req.NonRepeaters, req.VarBinds.size());
    for (std::size_t i = 0; i < nonRepeaters; ++i) {
        const TAgentRecord* r = after(req.VarBinds[i].Arcs);
        out += r ? EncodeVarBind(EncodeOID(r->Oid), r->Tag, r->Content)
                 : EncodeVarBind(req.VarBinds[i].NameContent, 0x82, "");
    }
    // Each round advances every repeater by one row, as long as the answer fits a datagram.
    std::vector<std::vector<std::uint64_t>> cursors;
    std::vector<std::string> names;
    for (std::size_t i = nonRepeaters; i < req.VarBinds.size(); ++i) {
        cursors.push_back(req.VarBinds[i].Arcs);
        names.push_back(req.VarBinds[i].NameContent);
    }
    for (int round = 0; round < req.MaxRepetitions && !cursors.empty(); ++round) {
        std::string row;
        bool allEnded = true;
        for (std::size_t i = 0; i < cursors.size(); ++i) {
            const TAgentRecord* r = after(cursors[i]);
            if (r) {
                allEnded = false;
                cursors[i] = r->Arcs;
                names[i] = EncodeOID(r->Oid);
                row += EncodeVarBind(names[i], r->Tag, r->Content);
            } else {
                row += EncodeVarBind(names[i], 0x82, "");
            }
        }
        if (round > 0 && out.size() + row.size() > BulkAnswerLimit)
            break;
        out += row;
        if (allEnded)
            break;
    }
    return out;
}

bool IsLoopback(const std::string& address, in_addr& addr) {
    return agentsock::ParseIPv4(address, addr) && (ntohl(addr.s_addr) >> 24) == 127;
}

TvtSocketHandle BindUdp(const std::string& address, int port, std::string& error) {
    if (address == "::1")
        return agentsock::BindUdp6Loopback(port, error);
    in_addr addr{};
    if (!IsLoopback(address, addr)) {
        error = "Test agent binds only to 127.x.x.x or ::1, not '" + address + "'";
        return NoSocketHandle;
    }
    return agentsock::BindUdp(addr, port, address, error);
}

} // namespace

struct TTestAgent::TPending {
    TClock::time_point Due;
    TvtSocketHandle Socket;
    std::string Data;
    sockaddr_storage Peer;
    unsigned PeerLen;
};

TTestAgent::TTestAgent(std::string address, int port, std::string community, TAgentRecords records)
    : FAddress(std::move(address)), FPort(port), FCommunity(std::move(community)),
      FRecords(std::move(records)) {}

TTestAgent::~TTestAgent() {
    Stop();
}

void TTestAgent::Start() {
    if (Running())
        return;
    std::string error;
    FSocket = BindUdp(FAddress, FPort, error);
    if (FSocket == NoSocketHandle)
        throw vt::Exception(error);
    FPort = agentsock::BoundPort(FSocket);
    if (!FWaker.Open(error)) {
        CloseSockets();
        throw vt::Exception(error);
    }
    FStopping = false;
    FRequestCount = 0;
    FAnswerCount = 0;
    FThread = std::thread([this] { Run(); });
}

void TTestAgent::Stop() {
    if (FThread.joinable()) {
        FStopping = true;
        FWaker.Wake();
        FThread.join();
    }
    FPending.clear();
    CloseSockets();
}

void TTestAgent::CloseSockets() {
    agentsock::Close(FSocket);
    FSocket = NoSocketHandle;
    FWaker.Close();
    for (auto& other : FOtherSockets)
        agentsock::Close(other.second);
    FOtherSockets.clear();
}

void TTestAgent::SetRecords(TAgentRecords records) {
    std::lock_guard<std::mutex> lock(FLock);
    FRecords = std::move(records);
}

void TTestAgent::SetCommunityRecords(const std::string& community, TAgentRecords records) {
    std::lock_guard<std::mutex> lock(FLock);
    FCommunityRecords[community] = std::move(records);
}

std::vector<std::string> ServeCommunitySiblings(TTestAgent& agent, const std::string& file) {
    namespace fs = std::filesystem;
    const fs::path path(file);
    const std::string prefix = path.stem().string() + "@";
    std::vector<std::pair<std::string, fs::path>> found;
    std::error_code error;
    for (const auto& item :
         fs::directory_iterator(path.parent_path().empty() ? "." : path.parent_path(), error)) {
        const std::string name = item.path().filename().string();
        if (item.path().extension() == ".snmprec" && name.rfind(prefix, 0) == 0)
            found.emplace_back(item.path().stem().string().substr(prefix.size() - 1), item.path());
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> suffixes;
    for (const auto& [suffix, sibling] : found) {
        agent.SetCommunityRecords(agent.Community() + suffix, LoadSnmpRecFile(sibling.string()));
        suffixes.push_back(suffix);
    }
    return suffixes;
}

TAgentRecords TTestAgent::Records() const {
    std::lock_guard<std::mutex> lock(FLock);
    return FRecords;
}

void TTestAgent::SetSuccessors(const std::vector<std::pair<std::string, std::string>>& pairs) {
    TSuccessors successors;
    for (const auto& [from, to] : pairs)
        successors[ArcsOf(EncodeOID(from))] = ArcsOf(EncodeOID(to));
    std::lock_guard<std::mutex> lock(FLock);
    FSuccessors = std::move(successors);
}

void TTestAgent::SetFault(const TFaultRule& rule) {
    std::lock_guard<std::mutex> lock(FLock);
    FRules.assign(1, rule);
}

void TTestAgent::AddFault(const TFaultRule& rule) {
    std::lock_guard<std::mutex> lock(FLock);
    FRules.push_back(rule);
}

void TTestAgent::ClearFaults() {
    std::lock_guard<std::mutex> lock(FLock);
    FRules.clear();
}

void TTestAgent::SetFault(TAgentFault fault) {
    TFaultRule rule;
    rule.Fault = fault;
    rule.FirstRequest = FRequestCount.load() + 1;
    SetFault(rule);
}

void TTestAgent::Run() {
    std::string buffer(65536, '\0');
    while (!FStopping) {
        const bool readable = agentsock::WaitReadable(FSocket, FWaker, NextDueMs());
        if (FStopping)
            break;
        if (readable) {
            sockaddr_storage peer{};
            unsigned peerLen = 0;
            const long n = agentsock::ReceiveFrom(FSocket, buffer, peer, peerLen);
            if (n >= 0) {
                ++FRequestCount;
                HandleDatagram(buffer.substr(0, static_cast<std::size_t>(n)), &peer, peerLen);
            }
        }
        FlushDue();
    }
}

int TTestAgent::NextDueMs() const {
    if (FPending.empty())
        return -1;
    auto due = FPending.front()->Due;
    for (const auto& p : FPending)
        due = std::min(due, p->Due);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(due - TClock::now()).count();
    return ms <= 0 ? 0 : static_cast<int>(ms) + 1;
}

void TTestAgent::FlushDue() {
    const auto now = TClock::now();
    for (std::size_t i = 0; i < FPending.size();) {
        if (FPending[i]->Due <= now) {
            const TPending& p = *FPending[i];
            Transmit(p.Socket, p.Data, &p.Peer, p.PeerLen);
            FPending.erase(FPending.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

void TTestAgent::Send(TvtSocketHandle sock, const std::string& data, const void* peer, unsigned peerLen) {
    // Held answers wait in the same queue as late ones, so that requests behind them are
    // served and held meanwhile.
    if (const int hold = FHoldMs.load(); hold > 0 && peerLen <= sizeof(TPending::Peer)) {
        auto p = std::make_unique<TPending>();
        p->Due = TClock::now() + std::chrono::milliseconds(hold);
        p->Socket = sock;
        p->Data = data;
        std::memcpy(&p->Peer, peer, peerLen);
        p->PeerLen = peerLen;
        FPending.push_back(std::move(p));
        return;
    }
    Transmit(sock, data, peer, peerLen);
}

void TTestAgent::Transmit(TvtSocketHandle sock, const std::string& data, const void* peer, unsigned peerLen) {
    ++FAnswerCount; // before sending, so that a client that has the answer sees it counted
    agentsock::SendTo(sock, data, peer, peerLen);
}

TvtSocketHandle TTestAgent::OtherSocket(const std::string& address) {
    for (const auto& other : FOtherSockets)
        if (other.first == address)
            return other.second;
    std::string error;
    TvtSocketHandle s = BindUdp(address, FPort, error);
    if (s == NoSocketHandle)
        s = BindUdp(address, 0, error);
    if (s == NoSocketHandle) {
        std::cerr << "test agent: " << error << "\n";
        return NoSocketHandle;
    }
    FOtherSockets.emplace_back(address, s);
    return s;
}

void TTestAgent::HandleDatagram(const std::string& data, const void* peer, unsigned peerLen) {
    const std::uint64_t number = FRequestCount.load();
    TAgentRequest req;
    if (!DecodeAgentRequest(data, req))
        return; // a v1 agent drops what it cannot read
    if (req.PDUType != 0xA0 && req.PDUType != 0xA1 && req.PDUType != 0xA3 && req.PDUType != 0xA5)
        return;

    TFaultRule rule;
    std::string answer;
    int errorStatus = 0;
    int errorIndex = 0;
    std::string varBinds;
    {
        std::lock_guard<std::mutex> lock(FLock);
        const TAgentRecords* served = &FRecords;
        if (req.Community != FCommunity) {
            const auto other = FCommunityRecords.find(req.Community);
            if (other == FCommunityRecords.end())
                return; // and wrong communities
            served = &other->second;
        }
        const TAgentRecords& records = *served;
        for (const auto& r : FRules) {
            if (number >= r.FirstRequest &&
                (r.Count < 0 || number < r.FirstRequest + static_cast<std::uint64_t>(r.Count))) {
                rule = r;
                break;
            }
        }
        if (rule.Fault == TAgentFault::Silent)
            return;

        if (req.PDUType == 0xA5)
            varBinds = BulkVarBinds(records, FSuccessors, req);
        for (std::size_t i = 0; req.PDUType != 0xA5 && i < req.VarBinds.size() && errorStatus == 0; ++i) {
            const TAgentVarBind& vb = req.VarBinds[i];
            const auto less = [](const TAgentRecord& r, const std::vector<std::uint64_t>& arcs) {
                return CompareArcs(r.Arcs, arcs) < 0;
            };
            // First record >= the name asked for.
            auto it = std::lower_bound(records.begin(), records.end(), vb.Arcs, less);
            const TAgentRecord* found = nullptr;
            std::string nameContent;
            if (req.PDUType == 0xA0) {
                if (it != records.end() && CompareArcs(it->Arcs, vb.Arcs) == 0 &&
                    (req.Version == 1 || it->Tag != 0x46))
                    found = &*it;
            } else if (req.PDUType == 0xA1) {
                if (it != records.end() && CompareArcs(it->Arcs, vb.Arcs) == 0)
                    ++it;
                // A v1 agent cannot carry Counter64 and skips it.
                while (req.Version == 0 && it != records.end() && it->Tag == 0x46)
                    ++it;
                if (rule.Fault == TAgentFault::EndlessOid) {
                    static const TAgentRecord invented{"", {}, 0x02, std::string(1, '\x01')};
                    found = &invented;
                    nameContent = vb.NameContent + '\x01';
                } else if (rule.Fault == TAgentFault::EarlierOid) {
                    auto before = std::lower_bound(records.begin(), records.end(), vb.Arcs, less);
                    if (before != records.begin()) {
                        found = &*(before - 1);
                    } else {
                        found = it != records.end() ? &*it : nullptr;
                        nameContent = vb.NameContent; // nothing earlier: at least not increasing
                    }
                } else if (const TAgentRecord* chosen = Successor(records, FSuccessors, vb.Arcs)) {
                    found = chosen;
                } else if (it != records.end()) {
                    found = &*it;
                    if (rule.Fault == TAgentFault::RepeatOid)
                        nameContent = vb.NameContent;
                }
            }
            if (found == nullptr && req.Version == 1) {
                // v2c names what is missing in the varbind and carries on.
                varBinds += EncodeVarBind(vb.NameContent, req.PDUType == 0xA1 ? 0x82 : 0x81, "");
                continue;
            }
            if (found == nullptr) {
                errorStatus = snmperr::noSuchName;
                errorIndex = static_cast<int>(i + 1);
                break;
            }
            if (nameContent.empty())
                nameContent = EncodeOID(found->Oid);
            varBinds += EncodeVarBind(nameContent, found->Tag, found->Content);
        }
        if (rule.Fault == TAgentFault::ErrorStatus) {
            errorStatus = rule.ErrorStatus;
            errorIndex = 1;
        }
        if (errorStatus != 0)
            varBinds = EchoVarBinds(req);
        answer = EncodeAgentResponse(req.Community, req.RequestIdContent, errorStatus, errorIndex, varBinds,
                                     req.Version);
    }

    std::string faulty;
    switch (rule.Fault) {
    case TAgentFault::Late: {
        auto p = std::make_unique<TPending>();
        p->Due = TClock::now() + std::chrono::milliseconds(rule.DelayMs);
        p->Socket = FSocket;
        p->Data = answer;
        std::memcpy(&p->Peer, peer, std::min<std::size_t>(peerLen, sizeof p->Peer));
        p->PeerLen = static_cast<unsigned>(std::min<std::size_t>(peerLen, sizeof p->Peer));
        FPending.push_back(std::move(p));
        return;
    }
    case TAgentFault::WrongRequestId: {
        std::int32_t id = static_cast<signed char>(req.RequestIdContent[0]) < 0 ? -1 : 0;
        for (unsigned char b : req.RequestIdContent)
            id = static_cast<std::int32_t>(static_cast<std::uint32_t>(id) << 8 | b);
        id = static_cast<std::int32_t>(static_cast<std::uint32_t>(id) + 1);
        faulty = EncodeAgentResponse(req.Community, EncodeInteger(id), errorStatus, errorIndex, varBinds,
                                     req.Version);
        break;
    }
    case TAgentFault::Truncated:
        faulty = answer.substr(0, std::min(rule.TruncateTo, answer.size() ? answer.size() - 1 : 0));
        break;
    case TAgentFault::Malformed:
        faulty = rule.Payload.empty() ? DefaultMalformed : rule.Payload;
        break;
    case TAgentFault::OtherSender: {
        const TvtSocketHandle other = OtherSocket(rule.OtherAddress);
        if (other != NoSocketHandle)
            Send(other, answer, peer, peerLen);
        if (rule.ThenAnswer)
            Send(FSocket, answer, peer, peerLen);
        return;
    }
    default:
        Send(FSocket, answer, peer, peerLen);
        return;
    }
    Send(FSocket, faulty, peer, peerLen);
    if (rule.ThenAnswer)
        Send(FSocket, answer, peer, peerLen);
}

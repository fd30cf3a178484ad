/*
 * Sends SNMP requests and walks table columns for v1, v2c and v3. A request is encoded, then
 * Exchange sends it, through a multiplexer if one is set and otherwise by its own retry loop
 * around Attempt, while a matcher from the caller picks the datagram that answers it. A v3 request
 * first needs the engine's ID and clock from Discover and then the localised keys from Keys. Those
 * results, and the counters for request IDs, message IDs and salts, sit in a state object that
 * sessions can share; FLock guards its engine table and key cache. Walks wrap requests in step
 * functions that deliver rows, and TvtWalkRows decides which rows are taken and where the next
 * request starts.
 */
#include "snmp/SnmpSession.h"

#include "snmp/SnmpMux.h"
#include "snmp/SplitWalk.h"
#include "snmp/Usm.h"
#include "snmp/UsmMessage.h"
#include "snmp/vtASN1util.h"

#include <cstring>
#include <optional>
#include <random>
#include <set>

namespace {

const char* const RetriesText = "Error, setting for number of retries reached.";
// The trailing dot belongs to the prefix: 1.3.6.1.6.3.15.1.1.3.0 leaves "3.0", the form in which
// ReportKind lists the counters.
const char* const UsmStatsPrefix = "1.3.6.1.6.3.15.1.1.";

using Clock = std::chrono::steady_clock;

// Matches whole OIDs including the instance arc .0, so a counter without it counts as Other. An
// empty OID, which RequestV3 passes for a report without variables, also ends as Other.
TUsmReportKind ReportKind(const std::string& oid) {
    const std::string prefix = UsmStatsPrefix;
    if (oid.compare(0, prefix.size(), prefix) == 0) {
        const std::string rest = oid.substr(prefix.size());
        static const std::pair<const char*, TUsmReportKind> Known[] = {
            {"1.0", TUsmReportKind::UnsupportedSecurityLevel},
            {"2.0", TUsmReportKind::NotInTimeWindow},
            {"3.0", TUsmReportKind::UnknownUserName},
            {"4.0", TUsmReportKind::UnknownEngineID},
            {"5.0", TUsmReportKind::WrongDigest},
            {"6.0", TUsmReportKind::DecryptionError}};
        for (const auto& [arcs, kind] : Known)
            if (rest == arcs)
                return kind;
    }
    // snmpUnavailableContexts, snmpUnknownContexts
    if (oid == "1.3.6.1.6.3.12.1.4.0" || oid == "1.3.6.1.6.3.12.1.5.0")
        return TUsmReportKind::UnknownContext;
    return TUsmReportKind::Other;
}

// Gives only the security bits. RequestV3 adds Reportable for sending, and compares the bare bits
// with the flags of an answer to see that data came at the level asked.
std::uint8_t LevelFlags(TSnmpSecurityLevel level) {
    switch (level) {
    case TSnmpSecurityLevel::AuthPriv:
        return usmflag::Auth | usmflag::Priv;
    case TSnmpSecurityLevel::AuthNoPriv:
        return usmflag::Auth;
    case TSnmpSecurityLevel::NoAuthNoPriv:
        break;
    }
    return 0;
}

// Estimates the agent's clock from its last known value and the whole seconds since: 5000 read
// 12.7 seconds ago gives 5012. The steady clock keeps changes of the local wall clock out of the
// result.
std::uint32_t EngineTimeNow(std::uint32_t time, Clock::time_point at) {
    const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - at).count();
    return time + static_cast<std::uint32_t>(elapsed);
}

// Moves pos into the content of the item at pos (into a SEQUENCE or PDU) or, with skip, past it.
// False when the item does not fit.
bool EnterItem(const std::string& bytes, std::size_t& pos, bool skip) {
    if (pos >= bytes.size())
        return false;
    // The tag is passed over without a look at its value. On a false result pos may already have
    // moved, so both callers give up at once.
    ++pos;
    const std::int32_t length = DecodeLength(bytes, pos);
    // The length is compared with the bytes that remain instead of being added to pos, so a huge
    // length cannot overflow the sum. A negative one is refused before the cast to an unsigned
    // type.
    if (length < 0 || static_cast<std::size_t>(length) > bytes.size() - pos)
        return false;
    if (skip)
        pos += static_cast<std::size_t>(length);
    return true;
}

// The INTEGER at pos of one to four bytes.
std::optional<std::int32_t> PeekInteger(const std::string& bytes, std::size_t pos) {
    if (pos >= bytes.size() || static_cast<std::uint8_t>(bytes[pos]) != asn1::Integer)
        return std::nullopt;
    ++pos;
    const std::int32_t length = DecodeLength(bytes, pos);
    // A longer or empty integer gives nullopt, which the matchers do not take as a mismatch: they
    // go on to the full decoding.
    if (length < 1 || length > 4 || static_cast<std::size_t>(length) > bytes.size() - pos)
        return std::nullopt;
    // Starting from all ones extends the sign of a short negative number: the bytes FF 7F become
    // FFFFFF7F, which is -129, while 00 80 gives 128. The v1 request-id needs this, as it can be
    // negative.
    std::uint32_t value = static_cast<std::uint8_t>(bytes[pos]) & 0x80 ? 0xFFFFFFFFu : 0;
    for (std::int32_t i = 0; i < length; ++i)
        value = (value << 8) | static_cast<std::uint8_t>(bytes[pos + static_cast<std::size_t>(i)]);
    return static_cast<std::int32_t>(value);
}

// The request-id of a v1 or v2c message, read from its header alone; nullopt when that does not
// parse. Where several requests wait on one socket, each answer is offered to each of them: a
// look at the id spares the decoding of answers meant for another.
std::optional<std::int32_t> PeekRequestId(const std::string& bytes) {
    std::size_t pos = 0;
    // Goes into the outer SEQUENCE, past the version, past the community and into the PDU, whose
    // first item is the request-id.
    if (!EnterItem(bytes, pos, false) || !EnterItem(bytes, pos, true) || !EnterItem(bytes, pos, true) ||
        !EnterItem(bytes, pos, false))
        return std::nullopt;
    return PeekInteger(bytes, pos);
}

// The msgID of a v3 message, likewise.
std::optional<std::int32_t> PeekMsgId(const std::string& bytes) {
    std::size_t pos = 0;
    // Goes into the outer SEQUENCE, past the version and into the header SEQUENCE, which begins
    // with the msgID.
    if (!EnterItem(bytes, pos, false) || !EnterItem(bytes, pos, true) || !EnterItem(bytes, pos, false))
        return std::nullopt;
    return PeekInteger(bytes, pos);
}

// Wipes a string's bytes when the scope ends, also by an exception.
struct TWipeOnExit {
    // Held by reference, so the guard must be declared after its string in order to be destroyed
    // first. It reaches only the buffer the string has at that moment, not one given up earlier by
    // growing or assignment.
    std::string& Text;
    ~TWipeOnExit() { UsmWipe(Text.data(), Text.size()); }
};

void CheckPassphrase(const std::string& passphrase, const char* which) {
    if (passphrase.size() < MinUsmPassphraseLength)
        throw vt::Exception(std::string("SNMP v3: the ") + which + " passphrase must have at least " +
                            std::to_string(MinUsmPassphraseLength) + " characters.");
}

} // namespace

// The report OID shows up only in the fallback text, for a kind that has no sentence of its own.
// Of the credentials, only level, user and context go into a text, never a passphrase.
std::string UsmReportText(TUsmReportKind kind, const std::string& host, const TSnmpCredentials& credentials,
                          const std::string& reportOid) {
    switch (kind) {
    case TUsmReportKind::UnsupportedSecurityLevel:
        return "The agent " + host + " does not support the security level " +
               SecurityLevelName(credentials.Level) + " for the user \"" + credentials.User + "\".";
    case TUsmReportKind::NotInTimeWindow:
        return "The agent " + host +
               " answered \"not in time window\" even after its engine time was read again: check its clock.";
    case TUsmReportKind::UnknownUserName:
        return "The agent " + host + " does not know the user name \"" + credentials.User + "\".";
    case TUsmReportKind::UnknownEngineID:
        return "The agent " + host + " does not know the engine ID that the request named.";
    case TUsmReportKind::WrongDigest:
        return "authentication failed: check the user's authentication passphrase and protocol";
    case TUsmReportKind::DecryptionError:
        return "decryption error: check the user's privacy passphrase and protocol";
    case TUsmReportKind::UnknownContext:
        return "The agent " + host + " does not know the context \"" + credentials.Context + "\".";
    case TUsmReportKind::Other:
        break;
    }
    return "The agent " + host + " answered with the report " + reportOid + " instead of data.";
}

// Random starting points make it unlikely that a new state repeats the IDs or salts of an earlier
// one, whose late answers might otherwise match. Sessions that share the state count on from the
// same values.
TSnmpSessionState::TSnmpSessionState() {
    std::random_device random;
    FNextRequestID = random();
    FNextMsgID = random();
    // The cast comes before the shift, since shifting a 32-bit value by 32 bits is undefined.
    FNextSalt = (static_cast<std::uint64_t>(random()) << 32) | random();
}

// The names in the key cache contain the passphrases, so they are overwritten in place. That
// breaks the keys of the container, which is acceptable only here, where nothing looks them up
// again; the cached key values are wiped by their own destructor.
TSnmpSessionState::~TSnmpSessionState() {
    for (auto& entry : FKeyCache)
        UsmWipe(const_cast<char*>(entry.first.data()), entry.first.size());
}

// Without a state the session makes a private one. Passing the same state to several sessions lets
// them share engines, keys and counters.
TSnmpSession::TSnmpSession(TvtSNMP& transport, std::shared_ptr<TSnmpSessionState> state)
    : FTransport(transport), FState(state ? std::move(state) : std::make_shared<TSnmpSessionState>()) {}

TSnmpSession::~TSnmpSession() = default;

// Runs for each copy, so the keys handed out by Keys are wiped when a request ends, while the
// cached copy lives on.
TSnmpSessionState::TKeys::~TKeys() {
    UsmWipe(Auth.data(), Auth.size());
    UsmWipe(Priv.data(), Priv.size());
}

// One send and the wait for its answer. True means the matcher accepted a datagram, and false that
// the host answered with a connection reset; a wait that runs out and other socket errors leave as
// exceptions.
bool TSnmpSession::Attempt(const std::string& host, const std::string& packet, const TMatcher& matcher) {
    const int port = FTransport.Port();
    TvtPeerAddress expected;
    TvtUDPSocket::MakePeerAddress(host, port, expected);
    // A broken datagram from the host does not end the wait (a good answer may follow); a try
    // that ends without a good one raises it instead of the time-out.
    std::string malformed;
    try {
        FTransport.SendString(host, port, packet);
        // Datagrams from elsewhere or that do not answer this request are dropped; the
        // deadline does not restart for them.
        const int wait = FTransport.ReceiveTimeout();
        // A negative time-out means no deadline: the value computed here is then unused and
        // remaining stays empty.
        const auto deadline = Clock::now() + std::chrono::milliseconds(wait < 0 ? 0 : wait);
        for (;;) {
            std::optional<int> remaining;
            if (wait >= 0) {
                // Each receive gets only what is left of the wait: with 2000 ms and a foreign
                // datagram after 1500 ms, the next one waits at most 500 ms. Past the deadline it
                // is called with 0, not with a negative number.
                const auto left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
                remaining = left > 0 ? static_cast<int>(left) : 0;
            }
            std::string from, bytes;
            int fromPort = 0;
            FTransport.ReceiveString(from, fromPort, bytes, remaining);
            TvtPeerAddress sender;
            TvtUDPSocket::MakePeerAddress(from, fromPort, sender);
            if (!sender.SameAs(expected))
                continue;
            // The matcher sees only datagrams whose BER structure holds. It gets malformed as
            // well, because a v3 matcher can find broken data after decryption; the last finding
            // is the one reported.
            if (std::string wrong = BerMalformation(bytes); !wrong.empty())
                malformed = std::move(wrong);
            else if (matcher(bytes, malformed))
                return true;
        }
    } catch (const EvtTimeOutException&) {
        if (!malformed.empty())
            throw EvtSNMPMalformed(host, malformed);
        throw;
    } catch (const EvtSocketError& e) {
        // A reset becomes the false result, which Exchange counts as a failed attempt. Other codes
        // must pass through: the bulk walks react to WSAEMSGSIZE_CODE by asking for fewer rows.
        if (e.ErrCode != WSAECONNRESET_CODE)
            throw;
    }
    return false;
}

// Takes a function rather than a packet because it is called anew for each attempt of the loop
// below. A v3 request thereby gets a fresh msgID, engine time and salt, while v1 and v2c hand back
// the same bytes. The hint is appended to the text of the final error.
void TSnmpSession::Exchange(const std::string& host, const std::function<std::string()>& encode,
                            const TMatcher& matcher, const std::string& hint) {
    // The multiplexer takes over the whole exchange with the same time-out and retry settings, so
    // the loop below does not run.
    if (FMux) {
        FMux->Exchange(host, FTransport.Port(), FTransport.ReceiveTimeout(), FTransport.Retries(), encode,
                       matcher, hint, FAbandon);
        return;
    }
    // The retry count does not include the first send: with Retries() at 2, attempts 1 and 2 may
    // fail and the failure of attempt 3 raises the error.
    for (int attempt = 1;; ++attempt) {
        try {
            if (Attempt(host, encode(), matcher))
                return;
        } catch (const EvtTimeOutException& e) {
            // Comes before the retry test, so it is done after the last attempt too.
            FTransport.DrainInput();
            if (attempt > FTransport.Retries())
                throw EvtSNMPNoAnswer(std::string(RetriesText) +
                                          "\r\nDue to previous exception: " + e.Message() + hint,
                                      false, attempt, FTransport.ReceiveTimeout());
            continue;
        }
        // Only a port-unreachable ends an attempt without an answer.
        if (attempt > FTransport.Retries())
            throw EvtSNMPNoAnswer(std::string(RetriesText) + hint, true, attempt,
                                  FTransport.ReceiveTimeout());
    }
}

// The value is emptied first and stays empty if the request fails; nextOID is written only after a
// good answer.
void TSnmpSession::GetNextV1(const std::string& oid, const std::string& host, const std::string& community,
                             std::string& value, std::string& nextOID) {
    value.clear();
    // A v1 request-id is the whole 32-bit counter, as an ordinary INTEGER.
    TvtSNMPInfo request;
    request.Community = community;
    request.PDUType = asn1::GetNextRequest;
    // The upper half of the counter becomes negative: 0xFFFFFFFF is sent as -1. PeekInteger
    // extends the sign, so the comparison in the matcher still holds.
    request.RequestID = static_cast<std::int32_t>(FState->FNextRequestID++);
    request.AddVarBind(oid, "", asn1::OctetString);
    // Encoded once, so all attempts carry one request-id and a late answer to an earlier attempt
    // is still accepted.
    const std::string packet = request.Encode();
    TvtSNMPInfo response;
    Exchange(
        host, [&] { return packet; },
        [&](const std::string& bytes, std::string&) {
            // Only an id that was read and differs rules the datagram out; an unreadable header is
            // left to the full decoding.
            if (const auto id = PeekRequestId(bytes); id && *id != request.RequestID)
                return false;
            TvtSNMPInfo answer;
            if (!answer.Decode(bytes) || answer.PDUType != asn1::GetResponse ||
                answer.RequestID != request.RequestID)
                return false;
            response = std::move(answer);
            return true;
        });
    // An answer that carries an error-status is final: it is not retried.
    if (response.ErrorStatus != 0)
        throw EvtSNMPErrorStatus(response.ErrorStatus, response.ErrorIndex, host);
    if (response.Values.empty())
        throw vt::EListError("List index out of bounds (0)");
    value = response.Values[0].Text;
    nextOID = vt::ListAt(response.Names, 0);
}

// Takes the PDU by value because it stamps its own request-id into it, so each call, also one that
// repeats a request with fewer rows, has a new id. A non-zero error-status is raised here, which
// leaves callers with successful responses only.
TSnmpPdu TSnmpSession::Request(const std::string& host, const TSnmpCredentials& credentials, TSnmpPdu pdu) {
    // The mask keeps the id within 0 to 2147483647: a counter of 0x80000005 is sent as 5.
    pdu.RequestID = static_cast<std::int32_t>(FState->FNextRequestID++ & 0x7FFFFFFF);
    TSnmpPdu response = credentials.Version == TSnmpVersion::V3 ? RequestV3(host, credentials, pdu)
                                                                : RequestV2c(host, credentials, pdu);
    if (response.ErrorStatus != 0)
        throw EvtSNMPErrorStatus(response.ErrorStatus, response.ErrorIndex, host,
                                 SnmpErrorStatusText(response.ErrorStatus));
    return response;
}

// The matcher accepts a response with an error-status as well, so that Request can raise it at
// once instead of the exchange running into its time-out.
TSnmpPdu TSnmpSession::RequestV2c(const std::string& host, const TSnmpCredentials& credentials,
                                  const TSnmpPdu& pdu) {
    const std::string packet = EncodeV2cMessage(credentials.Community, pdu);
    TSnmpPdu response;
    Exchange(
        host, [&] { return packet; },
        [&](const std::string& bytes, std::string&) {
            if (const auto id = PeekRequestId(bytes); id && *id != pdu.RequestID)
                return false;
            std::string community;
            TSnmpPdu answer;
            if (!DecodeV2cMessage(bytes, community, answer) || answer.Type != asn1::GetResponse ||
                answer.RequestID != pdu.RequestID)
                return false;
            response = std::move(answer);
            return true;
        });
    return response;
}

// Looks in the shared table first and asks the agent only when host and port have no entry. The
// result is a copy, so a caller may change its clock without touching the table.
TSnmpSession::TEngine TSnmpSession::Discover(const std::string& host) {
    const std::string key = host + ":" + std::to_string(FTransport.Port());
    const auto known = [&]() -> std::optional<TEngine> {
        // Held for the lookup only, not during network traffic, so that requests to known engines
        // do not wait for a discovery.
        std::lock_guard lock(FState->FLock);
        const auto it = FState->FEngines.find(key);
        if (it == FState->FEngines.end() || it->second.Id.empty())
            return std::nullopt;
        return it->second;
    };
    if (auto engine = known())
        return *engine;
    // Sessions of other contexts wait for the one discovery rather than send their own.
    std::lock_guard discovering(FState->FDiscover);
    // Looked up again under the discovery lock: a session that waited there finds what the one
    // before it stored. Without this, each waiting session would send its own probe. The lock is
    // held through the whole exchange and is one for all hosts of the state.
    if (auto engine = known())
        return *engine;
    ++FState->FDiscoveries;
    // An unauthenticated, empty request: the agent's report carries its engine ID and clock.
    TSnmpPdu probe;
    probe.Type = asn1::GetRequest;
    probe.RequestID = static_cast<std::int32_t>(FState->FNextRequestID++ & 0x7FFFFFFF);
    // Collects the msgID of each attempt, so that a late answer to an earlier probe also counts.
    std::set<std::int32_t> msgIDs;
    TSnmpV3Message found;
    Exchange(
        host,
        [&] {
            TSnmpV3Message m;
            m.MsgID = static_cast<std::int32_t>(FState->FNextMsgID++ & 0x7FFFFFFF);
            // No authentication or privacy bit, as no keys can exist before the engine ID is
            // known. Reportable asks the agent to send its report back.
            m.Flags = usmflag::Reportable;
            m.Data = EncodeScopedPdu("", "", probe);
            msgIDs.insert(m.MsgID);
            return EncodeV3Message(m);
        },
        [&](const std::string& bytes, std::string&) {
            TSnmpV3Message m;
            // The payload is not decoded, since the engine ID and clock are in the security
            // parameters. A message without an engine ID is of no use and the wait goes on.
            if (!DecodeV3Message(bytes, m) || msgIDs.count(m.MsgID) == 0 || m.Usm.EngineId.empty())
                return false;
            found = std::move(m);
            return true;
        });
    TEngine engine;
    engine.Id = found.Usm.EngineId;
    engine.Boots = found.Usm.Boots;
    engine.Time = found.Usm.Time;
    // The moment of arrival is the base from which EngineTimeNow counts on.
    engine.At = Clock::now();
    std::lock_guard lock(FState->FLock);
    FState->FEngines[key] = engine;
    return engine;
}

// Returns empty keys for noAuthNoPriv. Otherwise it checks protocols and passphrases before any
// hashing, then takes the localised keys from the cache or derives and stores them.
TSnmpSession::TKeys TSnmpSession::Keys(const TSnmpCredentials& credentials, const std::string& engineId) {
    TKeys keys;
    if (credentials.Level == TSnmpSecurityLevel::NoAuthNoPriv)
        return keys;
    if (credentials.AuthProtocol == TSnmpAuthProtocol::None)
        throw vt::Exception("SNMP v3: the security level " + SecurityLevelName(credentials.Level) +
                            " needs an authentication protocol.");
    CheckPassphrase(credentials.AuthPassphrase, "authentication");
    const bool priv = credentials.Level == TSnmpSecurityLevel::AuthPriv;
    if (priv) {
        if (credentials.PrivProtocol == TSnmpPrivProtocol::None)
            throw vt::Exception("SNMP v3: the security level authPriv needs a privacy protocol.");
        CheckPassphrase(credentials.PrivPassphrase, "privacy");
    }
    // Password to key hashes a megabyte (and the Reeder extension does it again): once per
    // engine and user, not per request. The name holds the passphrases: built in one buffer
    // without temporaries, and wiped however this ends.
    const std::string none;
    // Without privacy the passphrase stays out of the name, so a leftover one does not lead to a
    // second entry for the same authentication key.
    const std::string& privPassphrase = priv ? credentials.PrivPassphrase : none;
    std::string name;
    const TWipeOnExit wipeName{name};
    // The 4 stands for the two protocol characters and the two zero separators. With the full size
    // reserved, the appends do not move the buffer and leave no unwiped copy behind.
    name.reserve(4 + engineId.size() + credentials.AuthPassphrase.size() + privPassphrase.size());
    name += static_cast<char>('0' + static_cast<int>(credentials.AuthProtocol));
    name += static_cast<char>('0' + (priv ? static_cast<int>(credentials.PrivProtocol) : 0));
    // The zero bytes mark where one part ends: without them the passphrases "ab" and "c" would
    // give the same name as "a" and "bc".
    name.append(engineId)
        .append(1, '\0')
        .append(credentials.AuthPassphrase)
        .append(1, '\0')
        .append(privPassphrase);
    {
        // Released before the slow derivation. Two sessions may therefore derive the same keys at
        // once; both results are equal, and emplace keeps the first.
        std::lock_guard lock(FState->FLock);
        const auto cached = FState->FKeyCache.find(name);
        if (cached != FState->FKeyCache.end())
            return cached->second;
    }
    ++FState->FLocalisations;
    std::string ku = UsmPasswordToKey(credentials.AuthProtocol, credentials.AuthPassphrase);
    const TWipeOnExit wipeKu{ku};
    keys.Auth = UsmLocalizeKey(credentials.AuthProtocol, ku, engineId);
    if (priv) {
        // The first key is wiped by hand because the assignment below may release its buffer as it
        // is. The guard then covers the second one.
        UsmWipe(ku.data(), ku.size());
        // The privacy passphrase is hashed with the authentication protocol, as USM defines it,
        // which is why authPriv needs both protocols set.
        ku = UsmPasswordToKey(credentials.AuthProtocol, credentials.PrivPassphrase);
        keys.Priv = UsmPrivKey(credentials.AuthProtocol, credentials.PrivProtocol, ku, engineId);
    }
    std::lock_guard lock(FState->FLock);
    // The map keeps its own copy of the name, wiped with the state; the local one is wiped on
    // return.
    FState->FKeyCache.emplace(name, keys);
    return keys;
}

// Runs a v3 request in at most two rounds. Each round is an Exchange whose encode and matcher
// share the variables declared at the top of the loop; a second round follows only when an
// authenticated report corrected the agent's clock.
TSnmpPdu TSnmpSession::RequestV3(const std::string& host, const TSnmpCredentials& credentials,
                                 const TSnmpPdu& pdu) {
    const std::uint8_t levelFlags = LevelFlags(credentials.Level);
    const bool auth = (levelFlags & usmflag::Auth) != 0;
    const bool priv = (levelFlags & usmflag::Priv) != 0;
    // Zero without authentication, which leaves the authentication field empty when the message is
    // encoded.
    const std::size_t digestLength = auth ? UsmDigestLength(credentials.AuthProtocol) : 0;
    TEngine found = Discover(host);
    TEngine* engine = &found;
    // Derived once for both rounds, since a new reading of the clock does not change the engine ID
    // the keys depend on.
    const TKeys keys = Keys(credentials, engine->Id);
    for (int resync = 0;; ++resync) {
        // Fresh for each round, so a late answer to the first round no longer matches in the
        // second, while within a round an answer to any attempt does.
        std::set<std::int32_t> msgIDs;
        TSnmpPdu response;
        TUsmSecurityParameters reportUsm;
        bool reportAuthenticated = false;
        std::string engineReportOid;
        auto encode = [&] {
            TSnmpV3Message m;
            m.MsgID = static_cast<std::int32_t>(FState->FNextMsgID++ & 0x7FFFFFFF);
            m.Flags = levelFlags | usmflag::Reportable;
            m.Usm.EngineId = engine->Id;
            m.Usm.Boots = engine->Boots;
            // Set before the encryption, which takes the same boots and time as the header. The
            // agent decrypts with the header's values, so the two must agree.
            m.Usm.Time = EngineTimeNow(engine->Time, engine->At);
            m.Usm.UserName = credentials.User;
            const std::string scoped = EncodeScopedPdu(engine->Id, credentials.Context, pdu);
            // Each encryption uses up a salt, retries included, so that no two messages under one
            // key share it while the counter has not wrapped.
            m.Data = priv ? UsmEncrypt(credentials.PrivProtocol, keys.Priv, m.Usm.Boots, m.Usm.Time,
                                       FState->FNextSalt++, scoped, m.Usm.PrivParams)
                          : scoped;
            // The digest is computed over the whole message with zeros in this field and then
            // written over them. The length stays the same, so the BER lengths and AuthOffset
            // remain valid.
            m.Usm.AuthParams.assign(digestLength, '\0');
            std::string bytes = EncodeV3Message(m);
            if (auth)
                bytes.replace(m.AuthOffset, digestLength,
                              UsmDigest(credentials.AuthProtocol, keys.Auth, bytes));
            msgIDs.insert(m.MsgID);
            return bytes;
        };
        // Checks run from cheap to costly and from the outside in: msgID, digest, decryption, BER
        // structure, then the PDU. False keeps the wait going, so a datagram that fails a check
        // does not end the request.
        auto matcher = [&](const std::string& bytes, std::string& malformed) {
            if (const auto id = PeekMsgId(bytes); id && msgIDs.count(*id) == 0)
                return false;
            TSnmpV3Message m;
            if (!DecodeV3Message(bytes, m) || msgIDs.count(m.MsgID) == 0)
                return false;
            const bool signedAnswer = (m.Flags & usmflag::Auth) != 0;
            // A digest that does not verify: dropped like a foreign datagram.
            if (signedAnswer) {
                // The keys are localised for this one engine, and the length must fit before the
                // fixed number of bytes is replaced and compared below.
                if (!auth || m.Usm.EngineId != engine->Id || m.Usm.AuthParams.size() != digestLength)
                    return false;
                std::string zeroed = bytes;
                // Restores the form the sender hashed, with zeros in place of the digest.
                zeroed.replace(m.AuthOffset, digestLength, digestLength, '\0');
                const std::string digest = UsmDigest(credentials.AuthProtocol, keys.Auth, zeroed);
                if (!UsmSameDigest(digest.data(), m.Usm.AuthParams.data(), digestLength))
                    return false;
            }
            std::string scoped = m.Data;
            // Encrypted data is accepted only with a verified digest, so decryption is not tried
            // on unauthenticated bytes.
            if (m.Flags & usmflag::Priv) {
                if (!priv || !signedAnswer ||
                    !UsmDecrypt(credentials.PrivProtocol, keys.Priv, m.Usm.Boots, m.Usm.Time,
                                m.Usm.PrivParams, m.Data, scoped))
                    return false;
            }
            // Attempt has tested the outer message only; the inside of an encrypted one can be
            // tested only now. The finding replaces the time-out error if no good answer follows.
            if (std::string wrong = BerMalformation(scoped); !wrong.empty()) {
                malformed = std::move(wrong);
                return false;
            }
            std::string contextEngineId, contextName;
            TSnmpPdu answer;
            if (!DecodeScopedPdu(scoped, contextEngineId, contextName, answer))
                return false;
            // Anyone can send an unauthenticated unknownEngineID report: it never changes the
            // engine this session found. The wait goes on for the real answer; a try that ends
            // without one ends with the report.
            if (answer.Type == asn1::Report && !signedAnswer && !answer.VarBinds.empty() &&
                ReportKind(answer.VarBinds[0].Oid) == TUsmReportKind::UnknownEngineID) {
                engineReportOid = answer.VarBinds[0].Oid;
                return false;
            }
            // A report is taken whatever its request-id and level, since the msgID already ties it
            // to this round. Whether it was authenticated is noted, because only then may it set
            // the clock after the exchange.
            if (answer.Type == asn1::Report) {
                reportUsm = m.Usm;
                reportAuthenticated = signedAnswer;
            } else if (answer.Type != asn1::GetResponse || answer.RequestID != pdu.RequestID ||
                       (m.Flags & (usmflag::Auth | usmflag::Priv)) != levelFlags) {
                // Data must come at the level it was asked at.
                return false;
            }
            response = std::move(answer);
            return true;
        };
        // Agents drop what they cannot decrypt without a report (net-snmp does).
        try {
            Exchange(host, encode, matcher,
                     priv ? "\r\nAn agent that cannot decrypt a request does not answer: check the user's "
                            "privacy passphrase and protocol."
                          : "");
        } catch (const EvtSNMPNoAnswer&) {
            // A remembered unknownEngineID report explains the silence better than a plain
            // time-out, so it takes the place of the error.
            if (engineReportOid.empty())
                throw;
            throw EvtSNMPReport(
                TUsmReportKind::UnknownEngineID,
                UsmReportText(TUsmReportKind::UnknownEngineID, host, credentials, engineReportOid));
        }
        if (response.Type != asn1::Report)
            return response;
        const std::string oid = response.VarBinds.empty() ? std::string() : response.VarBinds[0].Oid;
        const TUsmReportKind kind = ReportKind(oid);
        // Once: the agent's clock moved on, as an authenticated report from the same engine tells.
        if (resync == 0 && kind == TUsmReportKind::NotInTimeWindow && reportAuthenticated &&
            reportUsm.EngineId == engine->Id) {
            // Changes the engine that encode reads in the next round, and stores it in the shared
            // table so that later requests start with the corrected clock.
            engine->Boots = reportUsm.Boots;
            engine->Time = reportUsm.Time;
            engine->At = Clock::now();
            std::lock_guard lock(FState->FLock);
            FState->FEngines[host + ":" + std::to_string(FTransport.Port())] = *engine;
            continue;
        }
        // Reached by any other report, and by a time window report that is unauthenticated, from
        // another engine or in the second round, so the loop cannot go on without end.
        throw EvtSNMPReport(kind, UsmReportText(kind, host, credentials, oid));
    }
}

// The rows object appends to the two lists and refuses rows past the transport's row limit. The
// result is the row count.
int TSnmpSession::Walk(const std::string& baseOID, const std::string& host,
                       const TSnmpCredentials& credentials, vt::TStringList& oids, vt::TStringList& values,
                       int* outOfOrder) {
    TvtWalkRows rows(baseOID, FTransport.MaxWalkRows(), oids, values);
    return WalkOn(rows, host, credentials, outOfOrder);
}

// Differs from Walk only in starting from the rows already in the lists, for instance those
// WalkTogether left in an unfinished column.
int TSnmpSession::ContinueWalk(const std::string& baseOID, const std::string& host,
                               const TSnmpCredentials& credentials, vt::TStringList& oids,
                               vt::TStringList& values, int* outOfOrder) {
    TvtWalkRows rows = TvtWalkRows::Resumed(baseOID, FTransport.MaxWalkRows(), oids, values);
    return WalkOn(rows, host, credentials, outOfOrder);
}

// Chooses among three ways: several request chains side by side when a multiplexer is set and
// splitting is on, bulk requests for v2c and v3, or single GetNext requests for v1.
int TSnmpSession::WalkOn(TvtWalkRows& rows, const std::string& host, const TSnmpCredentials& credentials,
                         int* outOfOrder) {
    const bool v1 = credentials.Version == TSnmpVersion::V1;
    if (FMux && FSplitColumns) {
        TSplitWalkOptions options;
        options.MaxChains = FMux->MaxInFlight();
        // One row is expected where GetNext is used, which holds for v1 and for a MaxRepetitions
        // of zero or less.
        options.RowsPerRequest = v1 ? 1 : std::max(credentials.MaxRepetitions, 1);
        options.HasRoom = [this] { return FMux->HasRoom(); };
        options.MakeStep = [&]() -> TChainStep {
            if (v1)
                return V1Step(host, credentials.Community);
            // Each chain has its own repetition count, so a tooBig in one does not shrink the
            // requests of the others.
            return BulkStep(host, credentials, std::make_shared<int>(credentials.MaxRepetitions));
        };
        return SplitWalk(rows, options, outOfOrder);
    }
    if (!v1)
        return WalkWithBulk(rows, host, credentials, outOfOrder);
    const TChainStep step = V1Step(host, credentials.Community);
    std::vector<TWalkRow> got;
    auto next = [&](const std::string& from, std::string& value, std::string& nextOID) {
        got.clear();
        if (!step(from, got))
            return false;
        // The step adds exactly one row whenever it returns true, so front() exists here.
        value = std::move(got.front().Value);
        nextOID = std::move(got.front().Oid);
        return true;
    };
    return WalkRows(rows, next, outOfOrder);
}

// noSuchName is how a v1 agent says the walk has passed the end of its view.
TChainStep TSnmpSession::V1Step(const std::string& host, const std::string& community) {
    // The host and community are captured by reference, so the step must not outlive the call
    // whose arguments they are.
    return [this, &host, &community](const std::string& from, std::vector<TWalkRow>& rows) {
        TWalkRow row;
        try {
            GetNextV1(from, host, community, row.Value, row.Oid);
        } catch (const EvtSNMPErrorStatus& e) {
            // Error-status 2 is noSuchName: it ends the walk without adding a row, while any other
            // status is an error.
            if (e.ErrorStatus != 2)
                throw;
            return false;
        }
        rows.push_back(std::move(row));
        return true;
    };
}

// The v1 walk's rules: an exception ends the column like noSuchName does in v1. tooBig, or an
// answer larger than the receive buffer, asks again for half the rows.
TChainStep TSnmpSession::BulkStep(const std::string& host, const TSnmpCredentials& credentials,
                                  std::shared_ptr<int> repetitions) {
    // The count is shared through a pointer, so a reduction stays in force for later requests: 25
    // falls to 12, then 6. Host and credentials are held by reference and must outlive the step.
    return [this, &host, &credentials, repetitions](const std::string& from, std::vector<TWalkRow>& rows) {
        const bool bulk = credentials.MaxRepetitions > 0;
        for (;;) {
            TSnmpPdu request;
            request.Type = bulk ? asn1::GetBulkRequest : asn1::GetNextRequest;
            // In a GetBulk this field carries max-repetitions. ErrorStatus, there the
            // non-repeaters, stays 0, so the variable is repeated.
            request.ErrorIndex = bulk ? *repetitions : 0;
            request.VarBinds.push_back({from, asn1::Null, {}});
            TSnmpPdu response;
            try {
                response = Request(host, credentials, request);
            } catch (const EvtSNMPErrorStatus& e) {
                // Error-status 1 is tooBig. With a single repetition there is nothing left to
                // halve, and the error is raised by the test below.
                if (bulk && e.ErrorStatus == 1 && *repetitions > 1) {
                    *repetitions /= 2;
                    continue;
                }
                if (e.ErrorStatus != 2)
                    throw;
                return false;
            } catch (const EvtSocketError& e) {
                if (!bulk || e.ErrCode != WSAEMSGSIZE_CODE || *repetitions <= 1)
                    throw;
                *repetitions /= 2;
                continue;
            }
            for (const TSnmpVarBind& row : response.VarBinds) {
                // Rows before the exception have already been added, so the caller must use them
                // even though the result is false.
                if (IsSnmpException(row.Tag))
                    return false;
                rows.push_back({row.Oid, row.Text});
            }
            // An empty answer ends the walk; otherwise the same OID would be asked again without
            // end.
            return !response.VarBinds.empty();
        }
    };
}

int TSnmpSession::WalkWithBulk(TvtWalkRows& rows, const std::string& host,
                               const TSnmpCredentials& credentials, int* outOfOrder) {
    const auto repetitions = std::make_shared<int>(credentials.MaxRepetitions);
    const TChainStep step = BulkStep(host, credentials, repetitions);
    std::vector<TWalkRow> got;
    // Rows past the end of the column are dropped.
    for (bool more = true; more;) {
        got.clear();
        // Continues after the last row taken, or from the base OID when there is none yet. Rows
        // are processed even when the step returns false, since an answer may hold good rows
        // before its end marker.
        more = step(rows.Last().empty() ? rows.Base() : rows.Last(), got);
        for (const TWalkRow& row : got) {
            if (!rows.Take(row.Oid, row.Value)) {
                more = false;
                break;
            }
            // Updated row by row, so the caller has the current count even if a later request
            // throws.
            if (outOfOrder)
                *outOfOrder = rows.OutOfOrder();
        }
    }
    // The count after all reductions; a walk that ends with an exception does not get here.
    FLastMaxRepetitions = *repetitions;
    return rows.Count();
}

// Walks several columns with one GetBulk per round. It stops when at most one column is open or
// maxRequests answers have come; columns not marked Finished keep their rows so far and can be
// taken up by ContinueWalk. For v1, or without repetitions, it returns with nothing done.
void TSnmpSession::WalkTogether(const std::string& host, const TSnmpCredentials& credentials,
                                std::vector<TColumnWalk>& columns, int maxRequests,
                                const std::function<void(std::size_t)>& finished) {
    if (credentials.Version == TSnmpVersion::V1 || credentials.MaxRepetitions <= 0)
        return;
    std::vector<TvtWalkRows> rows;
    rows.reserve(columns.size());
    for (TColumnWalk& c : columns)
        rows.push_back(TvtWalkRows::Resumed(c.Base, FTransport.MaxWalkRows(), *c.Oids, *c.Values));
    // Holds the indexes of the columns still asked for, in request order. Below, j is a place in
    // the request and i the column it belongs to.
    std::vector<std::size_t> open(columns.size());
    for (std::size_t i = 0; i < open.size(); ++i)
        open[i] = i;
    // Finished and Error are set before the callback runs, so it can read both. A null error means
    // the column ended normally.
    const auto end = [&](std::size_t i, std::exception_ptr error) {
        columns[i].Finished = true;
        columns[i].Error = std::move(error);
        if (finished)
            finished(i);
    };
    int repetitions = credentials.MaxRepetitions;
    // A single remaining column gains nothing from sharing and is left to its own walk. Only
    // answered requests count as sent; repeats after a halving do not, but these end once the
    // count is down to 1.
    for (int sent = 0; open.size() > 1 && sent < maxRequests;) {
        TSnmpPdu request;
        request.Type = asn1::GetBulkRequest;
        request.ErrorIndex = repetitions;
        for (const std::size_t i : open)
            request.VarBinds.push_back(
                {rows[i].Last().empty() ? rows[i].Base() : rows[i].Last(), asn1::Null, {}});
        TSnmpPdu response;
        try {
            response = Request(host, credentials, request);
        } catch (const EvtSNMPErrorStatus& e) {
            if (e.ErrorStatus == 1 && repetitions > 1) {
                repetitions /= 2;
                continue;
            }
            return; // each column alone meets it again, as its own walk would
        } catch (const EvtSocketError& e) {
            if (e.ErrCode == WSAEMSGSIZE_CODE && repetitions > 1) {
                repetitions /= 2;
                continue;
            }
            return;
        } catch (const EvtSNMPNoAnswer&) {
            // The walk of each column would have waited in vain too; asking each again would only
            // wait again.
            for (const std::size_t i : open)
                end(i, std::current_exception());
            return;
        } catch (const EvtCancelled&) {
            // A cancellation is stored in each open column instead of being thrown, so the caller
            // must look at Error.
            for (const std::size_t i : open)
                end(i, std::current_exception());
            return;
        } catch (const vt::Exception&) {
            // Other failures leave the open columns unfinished, without an error. This handler has
            // to come last, as handlers are tried in order and a general one would catch the
            // special cases above.
            return;
        }
        ++sent;
        // The answer holds, repetition after repetition, the next row of each column asked.
        std::vector<bool> going(open.size(), !response.VarBinds.empty());
        std::vector<std::exception_ptr> errors(open.size());
        for (std::size_t k = 0; k < response.VarBinds.size(); ++k) {
            // With three columns open, variable 7 belongs to place 1 in the third repetition. The
            // list of open columns must therefore stay unchanged until the whole answer is read.
            const std::size_t j = k % open.size();
            // Rows that follow the end of a column in the same answer are skipped.
            if (!going[j])
                continue;
            const TSnmpVarBind& row = response.VarBinds[k];
            const std::size_t i = open[j];
            try {
                going[j] = !IsSnmpException(row.Tag) && rows[i].Take(row.Oid, row.Text);
            } catch (const EvtSNMPWalkLimit&) {
                // The row limit ends this column alone; the others go on with the rest of the
                // answer.
                going[j] = false;
                errors[j] = std::current_exception();
            }
            if (going[j] && columns[i].OutOfOrder)
                *columns[i].OutOfOrder = rows[i].OutOfOrder();
        }
        // Columns are closed only after all rows of the answer are stored. An empty answer closes
        // each of them without an error, as none was marked as going on.
        std::vector<std::size_t> still;
        for (std::size_t j = 0; j < open.size(); ++j) {
            if (going[j])
                still.push_back(open[j]);
            else
                end(open[j], errors[j]);
        }
        open = std::move(still);
    }
}

// Fetches one row. In v2c and v3 an exception such as endOfMibView is not raised here, and the row
// is handed on as it came, whereas the walks end the column on it.
void TSnmpSession::GetNext(const std::string& oid, const std::string& host,
                           const TSnmpCredentials& credentials, std::string& value, std::string& nextOID) {
    if (credentials.Version == TSnmpVersion::V1) {
        GetNextV1(oid, host, credentials.Community, value, nextOID);
        return;
    }
    TSnmpPdu request;
    request.Type = asn1::GetNextRequest;
    request.VarBinds.push_back({oid, asn1::Null, {}});
    const TSnmpPdu response = Request(host, credentials, request);
    if (response.VarBinds.empty())
        throw vt::EListError("List index out of bounds (0)");
    value = response.VarBinds[0].Text;
    nextOID = response.VarBinds[0].Oid;
}

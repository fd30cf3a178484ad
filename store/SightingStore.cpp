#include "store/SightingStore.h"

#include "platform/Exceptions.h"
#include "platform/database/ConnectionString.h"
#include "platform/database/Providers.h"
#include "platform/vtDirs.h"
#include "store/StoreSchema.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <thread>
#include <tuple>
#include <utility>

#ifndef _WIN32
#include <csignal>
#include <unistd.h>
#endif

using vt::TDbCommand;
using vt::TDbQuery;

namespace fs = std::filesystem;

namespace {

const char* const DefaultDatabaseName = "Sightings.db";

// A SQLite store named by a UDL is created on first use: an empty file is an empty database.
// Anything the UDL does not allow (another provider, read-only, a missing folder) is left to
// the open, which reports it.
void CreateMissingSqliteFile(const std::string& udlPath) {
    try {
        const auto props = vt::ParseConnectionString(vt::ReadUdlFile(udlPath));
        const auto spec = vt::ResolveProvider(props, fs::absolute(fs::path(udlPath)).parent_path().string());
        if (spec.Kind != vt::TBackendSpec::SQLite || spec.ReadOnly || spec.SqlitePath.empty())
            return;
        const fs::path db(spec.SqlitePath);
        std::error_code ec;
        if (!fs::exists(db, ec) && fs::is_directory(fs::absolute(db).parent_path(), ec))
            std::ofstream(db, std::ios::binary).flush();
    } catch (const std::exception&) {
    }
}

// The SQLite file a UDL names ("" for another provider or a UDL that cannot be read).
std::string SqliteFileOf(const std::string& udlPath) {
    try {
        const auto props = vt::ParseConnectionString(vt::ReadUdlFile(udlPath));
        const auto spec = vt::ResolveProvider(props, fs::absolute(fs::path(udlPath)).parent_path().string());
        if (spec.Kind == vt::TBackendSpec::SQLite)
            return spec.SqlitePath;
    } catch (const std::exception&) {
    }
    return {};
}

// "host pid" of this program, the mark of the sweeps it runs.
std::string OwnerText() {
#ifdef _WIN32
    return "";
#else
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    return std::string(host) + " " + std::to_string(getpid());
#endif
}

// True when owner names a process of this host that no longer runs.
bool OwnerGone(const std::string& owner) {
#ifdef _WIN32
    (void)owner;
    return false;
#else
    const std::string mine = OwnerText();
    const std::size_t space = owner.rfind(' ');
    if (space == std::string::npos || owner.compare(0, space + 1, mine, 0, mine.rfind(' ') + 1) != 0)
        return false;
    const long pid = std::strtol(owner.c_str() + space + 1, nullptr, 10);
    return pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
#endif
}

int64_t NowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string JoinIps(const std::vector<std::string>& ips) {
    std::string out;
    for (const auto& ip : ips)
        if (!ip.empty())
            out += (out.empty() ? "" : ", ") + ip;
    return out;
}

std::vector<std::string> SplitIps(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(", ", start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            out.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return out;
}

// A LIKE pattern that matches text anywhere, with "!" as the escape character.
std::string ContainsPattern(const std::string& text) {
    std::string out = "%";
    for (char c : text) {
        if (c == '!' || c == '%' || c == '_')
            out += '!';
        out += c;
    }
    return out + "%";
}

// An FTS5 phrase of the text: in double quotes, with its own double quotes doubled.
std::string Phrase(const std::string& text) {
    std::string out = "\"";
    for (char c : text)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// Characters of UTF-8 text (bytes that do not continue a character).
std::size_t Characters(const std::string& text) {
    std::size_t n = 0;
    for (unsigned char c : text)
        n += (c & 0xC0) != 0x80;
    return n;
}

int64_t Int(const TDbQuery& q, const char* field) {
    const std::string v = q.FieldByName(field);
    return v.empty() ? 0 : std::stoll(v);
}

// A place seen again moves its times; its facts change only when this sighting is at least as
// new as the stored one, so that a sweep that read the switch earlier but writes later leaves
// the newer facts alone. Every right-hand side reads the row as it was before the update.
const char* const UpsertSighting =
    "INSERT INTO sightings (mac, switch_address, switch_name, port, if_index, vlan, uplink, ips, vendor,"
    " device_name, name_lower, first_seen, last_seen, first_sweep, last_sweep, port_description)"
    " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"
    " ON CONFLICT (mac, switch_address, port, uplink) DO UPDATE SET"
    " switch_name = CASE WHEN excluded.switch_name <> '' AND excluded.last_seen >= sightings.last_seen"
    " THEN excluded.switch_name ELSE sightings.switch_name END,"
    " if_index = CASE WHEN excluded.last_seen >= sightings.last_seen THEN excluded.if_index"
    " ELSE sightings.if_index END,"
    " vlan = CASE WHEN excluded.last_seen >= sightings.last_seen THEN excluded.vlan ELSE sightings.vlan END,"
    " ips = CASE WHEN excluded.ips <> '' AND excluded.last_seen >= sightings.last_seen THEN excluded.ips"
    " ELSE sightings.ips END,"
    " vendor = CASE WHEN excluded.vendor <> '' AND excluded.last_seen >= sightings.last_seen"
    " THEN excluded.vendor ELSE sightings.vendor END,"
    " device_name = CASE WHEN excluded.device_name <> '' AND excluded.last_seen >= sightings.last_seen"
    " THEN excluded.device_name ELSE sightings.device_name END,"
    " name_lower = CASE WHEN excluded.device_name <> '' AND excluded.last_seen >= sightings.last_seen"
    " THEN excluded.name_lower ELSE sightings.name_lower END,"
    " port_description = CASE WHEN excluded.last_seen >= sightings.last_seen"
    " THEN excluded.port_description ELSE sightings.port_description END,"
    " first_seen = CASE WHEN excluded.first_seen < sightings.first_seen THEN excluded.first_seen"
    " ELSE sightings.first_seen END,"
    " first_sweep = CASE WHEN excluded.first_seen < sightings.first_seen THEN excluded.first_sweep"
    " ELSE sightings.first_sweep END,"
    " last_seen = CASE WHEN excluded.last_seen > sightings.last_seen THEN excluded.last_seen"
    " ELSE sightings.last_seen END,"
    " last_sweep = CASE WHEN excluded.last_seen >= sightings.last_seen THEN excluded.last_sweep"
    " ELSE sightings.last_sweep END";

// A port's description, kept as new as the newest sighting that told it.
const char* const UpsertPortState =
    "INSERT INTO port_states (switch_address, port, oper_status, changed_at, read_at, last_up)"
    " VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT (switch_address, port) DO UPDATE SET"
    " oper_status = CASE WHEN excluded.read_at >= port_states.read_at THEN excluded.oper_status"
    " ELSE port_states.oper_status END,"
    " changed_at = CASE WHEN excluded.read_at >= port_states.read_at THEN excluded.changed_at"
    " ELSE port_states.changed_at END,"
    " read_at = CASE WHEN excluded.read_at > port_states.read_at THEN excluded.read_at"
    " ELSE port_states.read_at END,"
    " last_up = CASE WHEN excluded.last_up > port_states.last_up THEN excluded.last_up"
    " ELSE port_states.last_up END";

const char* const UpsertDescription =
    "INSERT INTO port_descriptions (switch_address, port, description, description_lower, seen_at)"
    " VALUES (?, ?, ?, ?, ?) ON CONFLICT (switch_address, port) DO UPDATE SET"
    " description = CASE WHEN excluded.seen_at >= port_descriptions.seen_at THEN excluded.description"
    " ELSE port_descriptions.description END,"
    " description_lower = CASE WHEN excluded.seen_at >= port_descriptions.seen_at"
    " THEN excluded.description_lower ELSE port_descriptions.description_lower END,"
    " seen_at = CASE WHEN excluded.seen_at > port_descriptions.seen_at THEN excluded.seen_at"
    " ELSE port_descriptions.seen_at END";

} // namespace

std::string TSightingStore::DefaultUdlPath() {
    return SettingsDirectory() + "Sightings.udl";
}

void TSightingStore::CreateDefaultUdl(const std::string& udlPath) {
    std::error_code ec;
    if (fs::exists(udlPath, ec))
        return;
    fs::create_directories(fs::absolute(fs::path(udlPath)).parent_path(), ec);
    // UTF-16LE with a BOM, as the Windows data link editor writes it.
    const std::string text = "[oledb]\r\n; Everything after this line is an OLE DB initstring\r\n"
                             "Provider=SQLite;Data Source=" +
                             std::string(DefaultDatabaseName) + "\r\n";
    std::string bytes = "\xFF\xFE";
    for (char c : text) {
        bytes += c;
        bytes += '\0';
    }
    std::ofstream out(udlPath, std::ios::binary);
    out << bytes;
    if (!out.flush())
        throw vt::Exception("The store's data link '" + udlPath + "' cannot be written.");
}

std::string TSightingStore::ErrorText(const std::exception& error) const {
    const std::string message = error.what();
    if (dynamic_cast<const EStore*>(&error))
        return message;
    const std::string store = "The store of sightings at " + (FLocation.empty() ? "?" : FLocation);
    for (const char* text : {"readonly database", "read-only", "Read-only", "read only"})
        if (message.find(text) != std::string::npos)
            return store + " is read-only.";
    return store + ": " + message;
}

void TSightingStore::Open(const std::string& udlPath, bool create) {
    Close();
    std::string path = udlPath;
    if (path.empty()) {
        path = DefaultUdlPath();
        if (create)
            CreateDefaultUdl(path);
    }
    FLocation = path;
    std::error_code ec;
    if (!create && !fs::exists(path, ec))
        throw EStore("The store of sightings at " + path + " does not exist: no sweep has been stored there.",
                     true);
    if (const std::string file = SqliteFileOf(path); !file.empty()) {
        FLocation = file;
        if (!create && !fs::exists(file, ec))
            throw EStore("The store of sightings at " + file +
                             " does not exist: no sweep has been stored there.",
                         true);
    }
    try {
        if (create)
            CreateMissingSqliteFile(path);
        OpenAndMigrate(path);
    } catch (const std::exception& e) {
        FConnection.Close();
        throw EStore(ErrorText(e));
    }
}

void TSightingStore::OpenAndMigrate(const std::string& path) {
    FUdlPath = path;
    FConnection.SetConnectionString("FILE NAME=" + path);
    FConnection.SetTimeoutSeconds(FTimeoutSeconds);
    FConnection.Open();
    FPostgres = IsPostgres(FConnection);
    // The server ends a statement that runs longer than the time-out, a lock wait included.
    if (FPostgres && FTimeoutSeconds > 0)
        FConnection.Execute("SET statement_timeout = " + std::to_string(FTimeoutSeconds * 1000));
    const std::string dbms = FConnection.DbmsName();
    if (!FPostgres && dbms != "SQLite") {
        FConnection.Close();
        throw EStore("The store of sightings at " + FLocation + " needs SQLite or PostgreSQL, not '" + dbms +
                     "'.");
    }
    // Readers (Find) go on while a sweep writes. Switching a new file to WAL needs the file to
    // itself, and SQLite answers "locked" at once, without its busy wait, to a second program
    // that opens the new store at that moment: that one waits here.
    if (!FPostgres)
        for (int attempt = 1;; ++attempt)
            try {
                FConnection.Execute("PRAGMA journal_mode=WAL");
                break;
            } catch (const vt::EDbError& e) {
                if (attempt >= 100 || !e.Retryable())
                    throw;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
    // The references to sweeps hold on SQLite as on PostgreSQL (its default leaves them unchecked).
    if (!FPostgres)
        FConnection.Execute("PRAGMA foreign_keys = ON");
    MigrateStore(FConnection);
}

void TSightingStore::Close() {
    FConnection.Close();
}

void TSightingStore::Reopen() {
    const std::string path = FUdlPath;
    Open(path);
}

// A writer that lost a deadlock or a serialization race, or waited out SQLite's busy time-out,
// runs its transaction again; any other failure is the caller's.
template <class F> auto TSightingStore::Retrying(F step) -> decltype(step()) {
    for (int attempt = 1;; ++attempt) {
        try {
            return step();
        } catch (const vt::Exception& e) {
            if (FConnection.Connected() && FConnection.InTransaction())
                try {
                    FConnection.RollbackTrans();
                } catch (const vt::Exception&) {
                }
            const auto* db = dynamic_cast<const vt::EDbError*>(&e);
            if (attempt >= 3 || !db || !db->Retryable())
                throw;
        }
    }
}

int64_t TSightingStore::BeginSweep(const TSweepRecord& sweep) {
    TDbQuery q(FConnection);
    q.SetSQL("INSERT INTO sweeps (seed, settings, started_at, finished_at, ending, alive_at, owner)"
             " VALUES (?, ?, ?, NULL, '', ?, ?) RETURNING id");
    q.SetParameters({sweep.Seed, sweep.Settings, sweep.StartedAt, NowSeconds(), OwnerText()});
    q.Open();
    if (q.Eof())
        throw vt::Exception("The new sweep has no id.");
    return Int(q, "id");
}

void TSightingStore::FinishSweep(int64_t sweepId, int64_t finishedAt) {
    TDbCommand c(FConnection);
    c.SetSQL("UPDATE sweeps SET finished_at = ?, ending = ? WHERE id = ?");
    c.SetParameters({finishedAt, std::string(SweepEnding::Complete), sweepId});
    c.Execute();
}

int TSightingStore::RecordSwitch(int64_t sweepId, const TSwitchRecord& swept, int64_t seenAt) {
    return Retrying([&] { return RecordSwitchOnce(sweepId, swept, seenAt); });
}

int TSightingStore::RecordSwitchOnce(int64_t sweepId, const TSwitchRecord& swept, int64_t seenAt) {
    const bool observed = !swept.Observed.Ports.empty() || !swept.Observed.Neighbours.empty();
    FConnection.BeginTrans();
    TDbCommand result(FConnection);
    result.SetSQL(
        "INSERT INTO sweep_switches (sweep_id, address, name, error, hop, sightings, recorded_at, observed)"
        " VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    result.SetParameters({sweepId, swept.Address, swept.Name, swept.Error, int64_t{swept.Hop}, int64_t{0},
                          seenAt,
                          observed ? vt::TDbParam(EncodeObservation(swept.Observed)) : vt::TDbParam()});
    result.Execute();
    const int recorded = UpsertSightings(sweepId, swept, seenAt);
    // Each port once, in key order, as the sightings are.
    std::map<std::string, const TPortState*> states;
    for (const auto& p : swept.PortStates)
        states[p.Port] = &p;
    TDbCommand state(FConnection);
    state.SetSQL(UpsertPortState);
    for (const auto& [port, p] : states) {
        state.SetParameters({swept.Address, port, int64_t{p->OperStatus}, p->ChangedAt, seenAt,
                             p->OperStatus == 1 ? seenAt : int64_t{0}});
        state.Execute();
    }
    if (recorded > 0) {
        TDbCommand count(FConnection);
        count.SetSQL("UPDATE sweep_switches SET sightings = ? WHERE sweep_id = ? AND address = ?");
        count.SetParameters({int64_t{recorded}, sweepId, swept.Address});
        count.Execute();
    }
    TDbCommand alive(FConnection);
    alive.SetSQL("UPDATE sweeps SET alive_at = ? WHERE id = ?");
    alive.SetParameters({NowSeconds(), sweepId});
    alive.Execute();
    FConnection.CommitTrans();
    return recorded;
}

int TSightingStore::UpsertSightings(int64_t sweepId, const TSwitchRecord& swept, int64_t seenAt) {
    // Rows are written in key order, so two writers that share rows take their locks in the
    // same order and never wait for each other in a circle.
    using TKey = std::tuple<int64_t, std::string, bool>;
    std::vector<std::pair<TKey, const TSighting*>> sightings;
    for (const auto& s : swept.Sightings) {
        sightings.push_back({{static_cast<int64_t>(s.MacAddress.Number()), s.Port, s.Uplink}, &s});
    }
    std::stable_sort(sightings.begin(), sightings.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // The same place twice in one switch's answer: the later one counts.
    std::vector<std::pair<TKey, const TSighting*>> unique;
    for (const auto& s : sightings) {
        if (!unique.empty() && unique.back().first == s.first)
            unique.back() = s;
        else
            unique.push_back(s);
    }
    TDbCommand sighting(FConnection);
    sighting.SetSQL(UpsertSighting);
    for (const auto& [key, s] : unique) {
        sighting.SetParameters({std::get<0>(key), swept.Address, swept.Name, s->Port, int64_t{s->IfIndex},
                                int64_t{s->Vlan}, int64_t{s->Uplink ? 1 : 0}, JoinIps(s->Ips), s->Vendor,
                                s->DeviceName, AsciiLower(s->DeviceName), seenAt, seenAt, sweepId, sweepId,
                                s->PortDescription});
        sighting.Execute();
    }
    // Each port once, in key order.
    std::map<std::string, std::string> descriptions;
    for (const auto& [key, s] : unique)
        descriptions[s->Port] = s->PortDescription;
    TDbCommand description(FConnection);
    description.SetSQL(UpsertDescription);
    for (const auto& [port, text] : descriptions) {
        description.SetParameters({swept.Address, port, text, AsciiLower(text), seenAt});
        description.Execute();
    }
    return static_cast<int>(unique.size());
}

int TSightingStore::RecordPlacement(int64_t sweepId, const std::vector<TSwitchRecord>& switches,
                                    int64_t finishedAt, const std::string& ending,
                                    const std::vector<TSweptLink>& links) {
    return Retrying([&] {
        FConnection.BeginTrans();
        int recorded = 0;
        TDbCommand count(FConnection);
        count.SetSQL("UPDATE sweep_switches SET sightings = ? WHERE sweep_id = ? AND address = ?");
        for (const auto& s : switches) {
            const int n = UpsertSightings(sweepId, s, s.SeenAt);
            count.SetParameters({int64_t{n}, sweepId, s.Address});
            count.Execute();
            recorded += n;
        }
        TDbCommand link(FConnection);
        link.SetSQL(
            "INSERT INTO sweep_links (sweep_id, link_order, near_address, near_name, near_if_index,"
            " near_port, near_duplex, near_speed, far_address, far_name, far_if_index, far_port,"
            " far_duplex, far_speed, far_swept) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        for (std::size_t i = 0; i < links.size(); ++i) {
            const TLinkEnd& n = links[i].Near;
            const TLinkEnd& f = links[i].Far;
            link.SetParameters({sweepId, static_cast<int64_t>(i), n.Address, n.Name, int64_t{n.IfIndex},
                                n.Port, int64_t{n.Duplex}, n.Speed, f.Address, f.Name, int64_t{f.IfIndex},
                                f.Port, int64_t{f.Duplex}, f.Speed, int64_t{links[i].FarSwept ? 1 : 0}});
            link.Execute();
        }
        TDbCommand finish(FConnection);
        finish.SetSQL("UPDATE sweeps SET finished_at = ?, ending = ? WHERE id = ?");
        finish.SetParameters({finishedAt, ending, sweepId});
        finish.Execute();
        FConnection.CommitTrans();
        return recorded;
    });
}

std::vector<TSwitchRecord> TSightingStore::SweepSwitches(int64_t sweepId) {
    std::vector<TSwitchRecord> out;
    TDbQuery q(FConnection);
    q.SetSQL("SELECT address, name, error, hop, recorded_at, observed FROM sweep_switches WHERE sweep_id = ?"
             " ORDER BY id");
    q.SetParameters({sweepId});
    for (q.Open(); !q.Eof(); q.Next()) {
        TSwitchRecord s;
        s.Address = q.FieldByName("address");
        s.Name = q.FieldByName("name");
        s.Error = q.FieldByName("error");
        s.Hop = static_cast<int>(Int(q, "hop"));
        s.SeenAt = Int(q, "recorded_at");
        s.Observed = DecodeObservation(q.FieldByName("observed"));
        out.push_back(std::move(s));
    }
    return out;
}

std::vector<TAbandonedSweep> TSightingStore::AbandonedSweeps(int64_t staleSeconds) {
    std::vector<TAbandonedSweep> out;
    const int64_t now = NowSeconds();
    TDbQuery q(FConnection);
    q.SetSQL("SELECT id, started_at, alive_at, owner FROM sweeps WHERE finished_at IS NULL ORDER BY id");
    for (q.Open(); !q.Eof(); q.Next()) {
        const int64_t alive = q.FieldByName("alive_at").empty() ? Int(q, "started_at") : Int(q, "alive_at");
        if (alive + staleSeconds <= now || OwnerGone(q.FieldByName("owner")))
            out.push_back({Int(q, "id"), alive});
    }
    return out;
}

TStoreRemoval TSightingStore::RemoveOlderThan(int64_t before) {
    return Retrying([&] {
        TStoreRemoval removed;
        FConnection.BeginTrans();
        TDbCommand sightings(FConnection);
        sightings.SetSQL("DELETE FROM sightings WHERE last_seen < ?");
        sightings.SetParameters({before});
        removed.Sightings = sightings.Execute();
        TDbCommand descriptions(FConnection);
        descriptions.SetSQL("DELETE FROM port_descriptions WHERE seen_at < ?");
        descriptions.SetParameters({before});
        descriptions.Execute();
        // A finished sweep that ended before: its switches' results go with it, and the sightings
        // it first or last saw, seen since, keep no reference to it.
        const std::string old = "SELECT id FROM sweeps WHERE finished_at IS NOT NULL AND finished_at < ?";
        TDbCommand step(FConnection);
        for (const std::string& sql :
             {std::string("DELETE FROM port_states WHERE read_at < ?"),
              "DELETE FROM sweep_links WHERE sweep_id IN (" + old + ")",
              "DELETE FROM sweep_switches WHERE sweep_id IN (" + old + ")",
              "UPDATE sightings SET first_sweep = NULL WHERE first_sweep IN (" + old + ")",
              "UPDATE sightings SET last_sweep = NULL WHERE last_sweep IN (" + old + ")"}) {
            step.SetSQL(sql);
            step.SetParameters({before});
            step.Execute();
        }
        step.SetSQL("DELETE FROM sweeps WHERE finished_at IS NOT NULL AND finished_at < ?");
        step.SetParameters({before});
        removed.Sweeps = step.Execute();
        FConnection.CommitTrans();
        return removed;
    });
}

std::vector<int64_t> TSightingStore::MatchingMacs(const TFindQuery& query, int limit) {
    std::set<int64_t> macs;
    auto collect = [&](const std::string& sql, vt::TDbParams params) {
        params.emplace_back(std::in_place_type<int64_t>, limit);
        TDbQuery q(FConnection);
        q.SetSQL(sql);
        q.SetParameters(std::move(params));
        for (q.Open(); !q.Eof(); q.Next())
            macs.insert(Int(q, "mac"));
    };
    if (query.Kind == TFindKind::Mac || query.Kind == TFindKind::MacOrName)
        collect("SELECT DISTINCT mac FROM sightings WHERE mac >= ? AND mac < ? ORDER BY mac LIMIT ?",
                {query.MacLow, query.MacHigh});
    // An IP is one of a sighting's "ip, ip" list, whole. PostgreSQL finds it through the index
    // of the lists as arrays; SQLite's trigram table finds the rows that hold its text.
    if (query.Kind == TFindKind::Ip && FPostgres)
        collect(
            "SELECT DISTINCT mac FROM sightings WHERE string_to_array(ips, ', ') @> ARRAY[CAST(? AS TEXT)]"
            " ORDER BY mac LIMIT ?",
            {query.Ip});
    else if (query.Kind == TFindKind::Ip)
        collect("SELECT DISTINCT s.mac AS mac FROM sightings_search t JOIN sightings s ON s.id = t.rowid"
                " WHERE sightings_search MATCH ? AND ', ' || s.ips || ', ' LIKE ? ESCAPE '!'"
                " ORDER BY s.mac LIMIT ?",
                {"{ips} : " + Phrase(query.Ip), ContainsPattern(", " + query.Ip + ", ")});
    if (query.Kind == TFindKind::Name || query.Kind == TFindKind::MacOrName) {
        // SQLite's trigram table finds a piece of three or more characters through its index;
        // PostgreSQL's planner picks the trigram index for LIKE by itself.
        if (!FPostgres && Characters(query.NameLower) >= 3)
            collect("SELECT DISTINCT s.mac AS mac FROM sightings_search t JOIN sightings s ON s.id = t.rowid"
                    " WHERE sightings_search MATCH ? ORDER BY s.mac LIMIT ?",
                    {"{name_lower} : " + Phrase(query.NameLower)});
        else
            collect(
                "SELECT DISTINCT mac FROM sightings WHERE name_lower LIKE ? ESCAPE '!' ORDER BY mac LIMIT ?",
                {ContainsPattern(query.NameLower)});
        // A piece of a port's description finds the devices seen on that port.
        collect("SELECT DISTINCT s.mac AS mac FROM port_descriptions d JOIN sightings s"
                " ON s.switch_address = d.switch_address AND s.port = d.port"
                " WHERE d.description_lower LIKE ? ESCAPE '!' ORDER BY s.mac LIMIT ?",
                {ContainsPattern(query.NameLower)});
    }
    std::vector<int64_t> out(macs.begin(), macs.end());
    if (out.size() > static_cast<std::size_t>(limit))
        out.resize(static_cast<std::size_t>(limit));
    return out;
}

std::vector<TFoundDevice> TSightingStore::Places(const std::vector<int64_t>& macs) {
    std::vector<TFoundDevice> devices;
    if (macs.empty())
        return devices;
    // All devices in one query (one round trip to a server). Where a device is now: the sweep of
    // its newest sighting (not the newest sweep id: sweeps overlap), and in that sweep the edge
    // port before the uplinks that also saw it; then the earlier places, newest first.
    std::string marks;
    vt::TDbParams params;
    for (int64_t mac : macs) {
        marks += marks.empty() ? "?" : ", ?";
        params.emplace_back(std::in_place_type<int64_t>, mac);
    }
    TDbQuery q(FConnection);
    q.SetSQL("SELECT mac, switch_address, switch_name, port, port_description, if_index, vlan, uplink, ips, "
             "vendor,"
             " device_name, first_seen, last_seen, last_sweep FROM sightings WHERE mac IN (" +
             marks + ") ORDER BY mac, last_seen DESC, uplink ASC, id DESC");
    q.SetParameters(std::move(params));
    int64_t current = -1;
    std::vector<int64_t> sweeps; // last_sweep of each place, in the order read
    for (q.Open(); !q.Eof(); q.Next()) {
        const int64_t mac = Int(q, "mac");
        if (mac != current) {
            devices.push_back({TMacAddress::FromNumber(static_cast<uint64_t>(mac)).Text(), {}});
            current = mac;
        }
        TFoundPlace p;
        p.SwitchAddress = q.FieldByName("switch_address");
        p.SwitchName = q.FieldByName("switch_name");
        p.Port = q.FieldByName("port");
        p.PortDescription = q.FieldByName("port_description");
        p.IfIndex = static_cast<int32_t>(Int(q, "if_index"));
        p.Vlan = static_cast<int32_t>(Int(q, "vlan"));
        p.Uplink = Int(q, "uplink") != 0;
        p.Ips = SplitIps(q.FieldByName("ips"));
        p.Vendor = q.FieldByName("vendor");
        p.DeviceName = q.FieldByName("device_name");
        p.FirstSeen = Int(q, "first_seen");
        p.LastSeen = Int(q, "last_seen");
        devices.back().Places.push_back(std::move(p));
        sweeps.push_back(Int(q, "last_sweep"));
    }
    // Each place ranks by the newest sighting of its sweep, then edge before uplink.
    std::size_t at = 0;
    for (auto& d : devices) {
        std::map<int64_t, int64_t> newest; // sweep -> newest last_seen in it
        for (std::size_t i = 0; i < d.Places.size(); ++i) {
            int64_t& n = newest[sweeps[at + i]];
            n = std::max(n, d.Places[i].LastSeen);
        }
        std::vector<std::size_t> order(d.Places.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            const int64_t na = newest[sweeps[at + a]], nb = newest[sweeps[at + b]];
            if (na != nb)
                return na > nb;
            return !d.Places[a].Uplink && d.Places[b].Uplink;
        });
        std::vector<TFoundPlace> sorted;
        for (std::size_t i : order)
            sorted.push_back(std::move(d.Places[i]));
        d.Places = std::move(sorted);
        at += order.size();
    }
    return devices;
}

TFindResult TSightingStore::Find(const std::string& text, int maxDevices) {
    TFindResult result;
    result.Query = ParseFindText(text);
    auto macs = MatchingMacs(result.Query, maxDevices + 1);
    if (macs.size() > static_cast<std::size_t>(maxDevices)) {
        result.Truncated = true;
        macs.resize(static_cast<std::size_t>(maxDevices));
    }
    result.Devices = Places(macs);
    return result;
}

bool TSightingStore::HasSwitch(const std::string& address) {
    TDbQuery q(FConnection);
    q.SetSQL("SELECT count(*) AS n FROM sweep_switches WHERE address = ?");
    q.SetParameters({address});
    q.Open();
    return Int(q, "n") > 0;
}

std::map<std::string, TPortSightings> TSightingStore::PortSightings(const std::string& address) {
    std::map<std::string, TPortSightings> ports;
    TDbQuery q(FConnection);
    q.SetSQL("SELECT port, max(last_seen) AS last_seen, max(uplink) AS uplink,"
             " count(DISTINCT CASE WHEN vlan >= 0 THEN vlan END) AS vlans FROM sightings"
             " WHERE switch_address = ? GROUP BY port");
    q.SetParameters({address});
    for (q.Open(); !q.Eof(); q.Next())
        ports[q.FieldByName("port")] = {Int(q, "last_seen"), Int(q, "uplink") != 0,
                                        static_cast<int>(Int(q, "vlans"))};
    q.Close();
    q.SetSQL("SELECT port, last_up FROM port_states WHERE switch_address = ? AND last_up > 0");
    q.SetParameters({address});
    for (q.Open(); !q.Eof(); q.Next())
        ports[q.FieldByName("port")].LastUp = Int(q, "last_up");
    return ports;
}

std::vector<TSweptLink> TSightingStore::SweepLinks(int64_t sweepId) {
    std::vector<TSweptLink> links;
    TDbQuery q(FConnection);
    q.SetSQL("SELECT * FROM sweep_links WHERE sweep_id = ? ORDER BY link_order");
    q.SetParameters({sweepId});
    auto end = [&](const std::string& side) {
        TLinkEnd e;
        e.Address = q.FieldByName(side + "_address");
        e.Name = q.FieldByName(side + "_name");
        e.IfIndex = static_cast<int32_t>(Int(q, (side + "_if_index").c_str()));
        e.Port = q.FieldByName(side + "_port");
        e.Duplex = static_cast<int32_t>(Int(q, (side + "_duplex").c_str()));
        e.Speed = Int(q, (side + "_speed").c_str());
        return e;
    };
    for (q.Open(); !q.Eof(); q.Next())
        links.push_back({end("near"), end("far"), Int(q, "far_swept") != 0});
    return links;
}

int64_t TSightingStore::LastFinishedSweep() {
    TDbQuery q(FConnection);
    q.SetSQL("SELECT max(id) AS id FROM sweeps WHERE finished_at IS NOT NULL");
    q.Open();
    return q.Eof() || q.FieldByName("id").empty() ? 0 : Int(q, "id");
}

TSweepRecord TSightingStore::Sweep(int64_t sweepId) {
    TDbQuery q(FConnection);
    q.SetSQL("SELECT seed, settings, started_at, finished_at, ending FROM sweeps WHERE id = ?");
    q.SetParameters({sweepId});
    q.Open();
    if (q.Eof())
        throw EStore("The store of sightings at " + FLocation + " has no sweep " + std::to_string(sweepId) +
                     ".");
    TSweepRecord r;
    r.Seed = q.FieldByName("seed");
    r.Settings = q.FieldByName("settings");
    r.StartedAt = Int(q, "started_at");
    r.FinishedAt = q.FieldByName("finished_at").empty() ? 0 : Int(q, "finished_at");
    r.Ending = q.FieldByName("ending");
    return r;
}

int64_t TSightingStore::RowCount(const std::string& table) {
    for (char c : table)
        if (!((c >= 'a' && c <= 'z') || c == '_'))
            throw vt::Exception("'" + table + "' is not a table of the store.");
    TDbQuery q(FConnection);
    q.SetSQL("SELECT count(*) AS n FROM " + table);
    q.Open();
    return Int(q, "n");
}

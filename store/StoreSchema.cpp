#include "store/StoreSchema.h"

#include "platform/Exceptions.h"
#include "store/FindText.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

using vt::TDbCommand;
using vt::TDbConnection;
using vt::TDbParams;
using vt::TDbQuery;

namespace {

// A lock number of its own, so that migrations of one database run one at a time.
const char* const PostgresMigrationLock = "SELECT pg_advisory_xact_lock(5180342)";

struct TMigration {
    int Number;
    const char* What;
    std::function<void(TDbConnection&, bool postgres)> Apply;
};

std::string Id(bool postgres) {
    return postgres ? "BIGSERIAL PRIMARY KEY" : "INTEGER PRIMARY KEY";
}

// 1: sweeps, each switch's result per sweep, and one row per place a MAC was seen.
void Migration1(TDbConnection& c, bool postgres) {
    c.Execute(
        "CREATE TABLE sweeps (id " + Id(postgres) +
        ", seed TEXT NOT NULL, settings TEXT NOT NULL, started_at BIGINT NOT NULL, finished_at BIGINT)");
    c.Execute("CREATE TABLE sweep_switches (id " + Id(postgres) +
              ", sweep_id BIGINT NOT NULL REFERENCES sweeps (id), address TEXT NOT NULL, name TEXT NOT NULL,"
              " error TEXT NOT NULL, hop INTEGER NOT NULL, sightings INTEGER NOT NULL,"
              " recorded_at BIGINT NOT NULL)");
    c.Execute("CREATE INDEX sweep_switches_sweep ON sweep_switches (sweep_id)");
    // A place is the MAC, the switch, the port and whether the port is an uplink: seeing it
    // there again only moves last_seen. The unique index also serves MAC and MAC-prefix search.
    c.Execute(
        "CREATE TABLE sightings (id " + Id(postgres) +
        ", mac BIGINT NOT NULL, switch_address TEXT NOT NULL, switch_name TEXT NOT NULL,"
        " port TEXT NOT NULL, if_index INTEGER NOT NULL, vlan INTEGER NOT NULL, uplink INTEGER NOT NULL,"
        " ips TEXT NOT NULL, vendor TEXT NOT NULL, device_name TEXT NOT NULL,"
        " first_seen BIGINT NOT NULL, last_seen BIGINT NOT NULL,"
        " first_sweep BIGINT NOT NULL, last_sweep BIGINT NOT NULL)");
    c.Execute("CREATE UNIQUE INDEX sightings_place ON sightings (mac, switch_address, port, uplink)");
}

// 2: the IP addresses and names a MAC was seen with, for search by IP and by name, filled from
// the sightings already stored.
void Migration2(TDbConnection& c, bool) {
    c.Execute("CREATE TABLE addresses (mac BIGINT NOT NULL, ip TEXT NOT NULL, first_seen BIGINT NOT NULL,"
              " last_seen BIGINT NOT NULL, PRIMARY KEY (mac, ip))");
    c.Execute("CREATE INDEX addresses_ip ON addresses (ip)");
    c.Execute("CREATE TABLE names (mac BIGINT NOT NULL, name TEXT NOT NULL, name_lower TEXT NOT NULL,"
              " last_seen BIGINT NOT NULL, PRIMARY KEY (mac, name))");
    struct TRow {
        int64_t Mac, FirstSeen, LastSeen;
        std::string Ips, Name;
    };
    std::vector<TRow> rows;
    TDbQuery q(c);
    q.SetSQL("SELECT mac, ips, device_name, first_seen, last_seen FROM sightings");
    for (q.Open(); !q.Eof(); q.Next())
        rows.push_back({std::stoll(q.FieldByName("mac")), std::stoll(q.FieldByName("first_seen")),
                        std::stoll(q.FieldByName("last_seen")), q.FieldByName("ips"),
                        q.FieldByName("device_name")});
    q.Close();
    TDbCommand address(c);
    address.SetSQL("INSERT INTO addresses (mac, ip, first_seen, last_seen) VALUES (?, ?, ?, ?)"
                   " ON CONFLICT (mac, ip) DO UPDATE SET"
                   " first_seen = CASE WHEN excluded.first_seen < addresses.first_seen"
                   " THEN excluded.first_seen ELSE addresses.first_seen END,"
                   " last_seen = CASE WHEN excluded.last_seen > addresses.last_seen"
                   " THEN excluded.last_seen ELSE addresses.last_seen END");
    TDbCommand name(c);
    name.SetSQL(
        "INSERT INTO names (mac, name, name_lower, last_seen) VALUES (?, ?, ?, ?)"
        " ON CONFLICT (mac, name) DO UPDATE SET last_seen = CASE WHEN excluded.last_seen > names.last_seen"
        " THEN excluded.last_seen ELSE names.last_seen END");
    for (const auto& r : rows) {
        std::size_t start = 0;
        while (start < r.Ips.size()) { // "ip, ip"
            std::size_t end = r.Ips.find(", ", start);
            if (end == std::string::npos)
                end = r.Ips.size();
            if (end > start) {
                address.SetParameters({r.Mac, r.Ips.substr(start, end - start), r.FirstSeen, r.LastSeen});
                address.Execute();
            }
            start = end + 2;
        }
        if (!r.Name.empty()) {
            name.SetParameters({r.Mac, r.Name, AsciiLower(r.Name), r.LastSeen});
            name.Execute();
        }
    }
}

// 3: an index of the names' three-letter pieces, so that a piece of a name is found without
// reading every name: FTS5's trigram table on SQLite, pg_trgm's GIN index on PostgreSQL. Where
// the server does not allow the pg_trgm extension, names are searched without the index.
void Migration3(TDbConnection& c, bool postgres) {
    if (postgres) {
        c.Execute("SAVEPOINT trigram");
        try {
            c.Execute("CREATE EXTENSION IF NOT EXISTS pg_trgm");
            c.Execute("CREATE INDEX names_trigram ON names USING gin (name_lower gin_trgm_ops)");
            c.Execute("RELEASE SAVEPOINT trigram");
        } catch (const vt::Exception&) {
            c.Execute("ROLLBACK TO SAVEPOINT trigram");
        }
        return;
    }
    c.Execute("CREATE VIRTUAL TABLE names_trigram USING fts5(name_lower, content='names',"
              " tokenize='trigram case_sensitive 1')");
    c.Execute("CREATE TRIGGER names_trigram_insert AFTER INSERT ON names BEGIN"
              " INSERT INTO names_trigram (rowid, name_lower) VALUES (new.rowid, new.name_lower); END");
    c.Execute("CREATE TRIGGER names_trigram_delete AFTER DELETE ON names BEGIN"
              " INSERT INTO names_trigram (names_trigram, rowid, name_lower)"
              " VALUES ('delete', old.rowid, old.name_lower); END");
    c.Execute("CREATE TRIGGER names_trigram_update AFTER UPDATE OF name_lower ON names BEGIN"
              " INSERT INTO names_trigram (names_trigram, rowid, name_lower)"
              " VALUES ('delete', old.rowid, old.name_lower);"
              " INSERT INTO names_trigram (rowid, name_lower) VALUES (new.rowid, new.name_lower); END");
    c.Execute("INSERT INTO names_trigram (names_trigram) VALUES ('rebuild')");
}

// 4: a sweep records each switch as it finishes, with what its run found (observed), and
// places the devices at its end; how it ended, and who runs it and when it last wrote, so that
// a later program can tell a sweep still running from one whose program has gone. Before this
// version a sweep wrote everything at its end: a finished one is complete, and an unfinished
// one has nothing left to place.
void Migration4(TDbConnection& c, bool) {
    c.Execute("ALTER TABLE sweeps ADD COLUMN ending TEXT NOT NULL DEFAULT ''");
    c.Execute("ALTER TABLE sweeps ADD COLUMN alive_at BIGINT");
    c.Execute("ALTER TABLE sweeps ADD COLUMN owner TEXT NOT NULL DEFAULT ''");
    c.Execute("ALTER TABLE sweep_switches ADD COLUMN observed TEXT");
    c.Execute("UPDATE sweeps SET ending = 'complete', alive_at = finished_at WHERE finished_at IS NOT NULL");
    c.Execute("UPDATE sweeps SET ending = 'abandoned', finished_at = started_at, alive_at = started_at"
              " WHERE finished_at IS NULL");
    c.Execute("CREATE INDEX sweeps_unfinished ON sweeps (finished_at)");
}

// 5: one place for a device's IPs and names. The sightings keep them, as each place was last
// seen with them, and the search indexes move onto the sightings: the addresses and names
// tables, copies of the same facts, go. A column that names a sweep references it; a sweep
// removed for its age leaves the sightings it first saw without it (NULL).
void Migration5(TDbConnection& c, bool postgres) {
    if (postgres) {
        c.Execute("ALTER TABLE sightings ADD COLUMN name_lower TEXT NOT NULL DEFAULT ''");
        c.Execute("ALTER TABLE sightings ALTER COLUMN first_sweep DROP NOT NULL");
        c.Execute("ALTER TABLE sightings ALTER COLUMN last_sweep DROP NOT NULL");
    } else {
        // SQLite adds no constraint to a table: the table is built again.
        c.Execute("DROP TABLE names"); // with its triggers, before the index they fill
        c.Execute("DROP TABLE names_trigram");
        c.Execute(
            "CREATE TABLE sightings_5 (id INTEGER PRIMARY KEY, mac BIGINT NOT NULL,"
            " switch_address TEXT NOT NULL, switch_name TEXT NOT NULL, port TEXT NOT NULL,"
            " if_index INTEGER NOT NULL, vlan INTEGER NOT NULL, uplink INTEGER NOT NULL,"
            " ips TEXT NOT NULL, vendor TEXT NOT NULL, device_name TEXT NOT NULL,"
            " name_lower TEXT NOT NULL DEFAULT '', first_seen BIGINT NOT NULL, last_seen BIGINT NOT NULL,"
            " first_sweep BIGINT REFERENCES sweeps (id) ON DELETE SET NULL,"
            " last_sweep BIGINT REFERENCES sweeps (id) ON DELETE SET NULL)");
        c.Execute(
            "INSERT INTO sightings_5 (id, mac, switch_address, switch_name, port, if_index, vlan, uplink,"
            " ips, vendor, device_name, first_seen, last_seen, first_sweep, last_sweep)"
            " SELECT id, mac, switch_address, switch_name, port, if_index, vlan, uplink, ips, vendor,"
            " device_name, first_seen, last_seen,"
            " (SELECT w.id FROM sweeps w WHERE w.id = sightings.first_sweep),"
            " (SELECT w.id FROM sweeps w WHERE w.id = sightings.last_sweep) FROM sightings");
        c.Execute("DROP TABLE sightings");
        c.Execute("ALTER TABLE sightings_5 RENAME TO sightings");
        c.Execute("CREATE UNIQUE INDEX sightings_place ON sightings (mac, switch_address, port, uplink)");
    }
    if (postgres) {
        // A reference to a sweep the store no longer holds would refuse the constraint (the
        // copy above leaves it out on SQLite).
        for (const char* column : {"first_sweep", "last_sweep"})
            c.Execute(std::string("UPDATE sightings SET ") + column + " = NULL WHERE " + column +
                      " IS NOT NULL AND NOT EXISTS (SELECT 1 FROM sweeps WHERE sweeps.id = sightings." +
                      column + ")");
        c.Execute("ALTER TABLE sightings ADD CONSTRAINT sightings_first_sweep FOREIGN KEY (first_sweep)"
                  " REFERENCES sweeps (id) ON DELETE SET NULL");
        c.Execute("ALTER TABLE sightings ADD CONSTRAINT sightings_last_sweep FOREIGN KEY (last_sweep)"
                  " REFERENCES sweeps (id) ON DELETE SET NULL");
    }
    // The lower-case name, ASCII letters only, as Find compares it.
    std::vector<std::string> names;
    {
        TDbQuery q(c);
        q.SetSQL("SELECT DISTINCT device_name FROM sightings WHERE device_name <> ''");
        for (q.Open(); !q.Eof(); q.Next())
            names.push_back(q.FieldByName("device_name"));
    }
    TDbCommand lower(c);
    lower.SetSQL("UPDATE sightings SET name_lower = ? WHERE device_name = ?");
    for (const auto& name : names) {
        lower.SetParameters({AsciiLower(name), name});
        lower.Execute();
    }
    if (postgres)
        c.Execute("DROP TABLE names");
    c.Execute("DROP TABLE addresses");
    c.Execute("CREATE INDEX sightings_last_seen ON sightings (last_seen)");
    if (postgres) {
        c.Execute("CREATE INDEX sightings_ips ON sightings USING gin (string_to_array(ips, ', '))");
        c.Execute("SAVEPOINT trigram");
        try {
            c.Execute("CREATE EXTENSION IF NOT EXISTS pg_trgm");
            c.Execute("CREATE INDEX sightings_name_trigram ON sightings USING gin (name_lower gin_trgm_ops)");
            c.Execute("RELEASE SAVEPOINT trigram");
        } catch (const vt::Exception&) {
            c.Execute("ROLLBACK TO SAVEPOINT trigram");
        }
        return;
    }
    // The names' and the IPs' three-letter pieces; a row's pieces change only when its name or
    // its IPs do, not each time it is seen again.
    c.Execute("CREATE VIRTUAL TABLE sightings_search USING fts5(name_lower, ips, content='sightings',"
              " content_rowid='id', tokenize='trigram case_sensitive 1')");
    c.Execute(
        "CREATE TRIGGER sightings_search_insert AFTER INSERT ON sightings BEGIN"
        " INSERT INTO sightings_search (rowid, name_lower, ips) VALUES (new.id, new.name_lower, new.ips);"
        " END");
    c.Execute("CREATE TRIGGER sightings_search_delete AFTER DELETE ON sightings BEGIN"
              " INSERT INTO sightings_search (sightings_search, rowid, name_lower, ips)"
              " VALUES ('delete', old.id, old.name_lower, old.ips); END");
    c.Execute(
        "CREATE TRIGGER sightings_search_update AFTER UPDATE OF name_lower, ips ON sightings"
        " WHEN old.name_lower IS NOT new.name_lower OR old.ips IS NOT new.ips BEGIN"
        " INSERT INTO sightings_search (sightings_search, rowid, name_lower, ips)"
        " VALUES ('delete', old.id, old.name_lower, old.ips);"
        " INSERT INTO sightings_search (rowid, name_lower, ips) VALUES (new.id, new.name_lower, new.ips);"
        " END");
    c.Execute("INSERT INTO sightings_search (sightings_search) VALUES ('rebuild')");
}

// The description of the port each device was seen on, found by a piece of it as names are.
// Find searches the small table of descriptions, one row per port, not every sighting.
void Migration6(TDbConnection& c, bool) {
    c.Execute("ALTER TABLE sightings ADD COLUMN port_description TEXT NOT NULL DEFAULT ''");
    c.Execute("CREATE TABLE port_descriptions (switch_address TEXT NOT NULL, port TEXT NOT NULL,"
              " description TEXT NOT NULL, description_lower TEXT NOT NULL, seen_at BIGINT NOT NULL,"
              " PRIMARY KEY (switch_address, port))");
}

// What was seen on each port of a switch, for the free-ports report.
void Migration7(TDbConnection& c, bool) {
    c.Execute(
        "CREATE INDEX sightings_switch_port ON sightings (switch_address, port, last_seen, uplink, vlan)");
}

// 8: the links each sweep saw between switches, for its map, and each port's last status with
// the last time a sweep found it up, for the free-ports report. One row per port, not per sweep:
// the report needs only the newest.
void Migration8(TDbConnection& c, bool) {
    std::string end;
    for (const char* side : {"near", "far"})
        end += std::string(", ") + side + "_address TEXT NOT NULL, " + side + "_name TEXT NOT NULL, " + side +
               "_if_index INTEGER NOT NULL, " + side + "_port TEXT NOT NULL, " + side +
               "_duplex INTEGER NOT NULL, " + side + "_speed BIGINT NOT NULL";
    c.Execute("CREATE TABLE sweep_links (sweep_id BIGINT NOT NULL REFERENCES sweeps (id), link_order INTEGER "
              "NOT NULL" +
              end + ", far_swept INTEGER NOT NULL)");
    c.Execute("CREATE INDEX sweep_links_sweep ON sweep_links (sweep_id)");
    c.Execute("CREATE TABLE port_states (switch_address TEXT NOT NULL, port TEXT NOT NULL,"
              " oper_status INTEGER NOT NULL, changed_at BIGINT NOT NULL, read_at BIGINT NOT NULL,"
              " last_up BIGINT NOT NULL, PRIMARY KEY (switch_address, port))");
}

const std::vector<TMigration>& Migrations() {
    static const std::vector<TMigration> list = {
        {1, "sweeps and sightings", Migration1},
        {2, "addresses and names for search", Migration2},
        {3, "trigram index of names", Migration3},
        {4, "switches recorded as they finish", Migration4},
        {5, "IPs and names kept with the sightings, references to sweeps", Migration5},
        {6, "port descriptions kept with the sightings", Migration6},
        {7, "sightings by switch and port", Migration7},
        {8, "links of each sweep, status of each port", Migration8},
    };
    return list;
}

int64_t Now() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

int ReadVersion(TDbConnection& c) {
    TDbQuery q(c);
    q.SetSQL("SELECT max(version) AS v FROM store_version");
    q.Open();
    const std::string v = q.Eof() ? "" : q.FieldByName("v");
    return v.empty() ? 0 : std::stoi(v);
}

} // namespace

bool IsPostgres(TDbConnection& connection) {
    return AsciiLower(connection.DbmsName()).find("postgres") != std::string::npos;
}

int StoreSchemaVersion() {
    return Migrations().back().Number;
}

int StoreVersionOf(TDbConnection& connection) {
    try {
        return ReadVersion(connection);
    } catch (const vt::Exception&) {
        return 0; // no version table yet
    }
}

void MigrateStore(TDbConnection& connection, int target) {
    if (target <= 0)
        target = StoreSchemaVersion();
    const bool postgres = IsPostgres(connection);
    for (;;) {
        connection.BeginTrans();
        try {
            if (postgres)
                connection.Execute(PostgresMigrationLock);
            connection.Execute(
                "CREATE TABLE IF NOT EXISTS store_version (version INTEGER NOT NULL PRIMARY KEY,"
                " applied_at BIGINT NOT NULL)");
            const int version = ReadVersion(connection);
            if (version > StoreSchemaVersion())
                throw vt::Exception("The store of sightings has version " + std::to_string(version) +
                                    ", newer than this program knows (" +
                                    std::to_string(StoreSchemaVersion()) + ").");
            if (version >= target) {
                connection.CommitTrans();
                return;
            }
            const TMigration& m = Migrations()[static_cast<std::size_t>(version)];
            try {
                m.Apply(connection, postgres);
            } catch (const vt::Exception& e) {
                throw vt::Exception("Migration " + std::to_string(m.Number) + " (" + m.What +
                                    ") of the store of sightings failed: " + e.Message());
            }
            TDbCommand record(connection);
            record.SetSQL("INSERT INTO store_version (version, applied_at) VALUES (?, ?)");
            record.SetParameters({int64_t{m.Number}, Now()});
            record.Execute();
            connection.CommitTrans();
        } catch (...) {
            if (connection.InTransaction())
                connection.RollbackTrans();
            throw;
        }
    }
}

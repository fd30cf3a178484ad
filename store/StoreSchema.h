#pragma once
// The store's schema, built by numbered migrations. The table store_version holds one row per
// migration applied; the store's version is the highest. Each migration runs in a transaction
// of its own, so a store is always at one whole version, and two programs that open the same
// new store at once migrate it once (PostgreSQL: an advisory lock; SQLite: the write lock).
#include "platform/database/Database.h"

// The version this program builds and reads.
int StoreSchemaVersion();
// The version of the open store; 0 for a database without the version table.
int StoreVersionOf(vt::TDbConnection& connection);
// Brings the store up to version target (default: StoreSchemaVersion()). Raises for a store
// newer than this program knows, and when a migration fails (that migration leaves nothing).
void MigrateStore(vt::TDbConnection& connection, int target = 0);

// True when the connection is to PostgreSQL (its own SQL for identity columns and locks).
bool IsPostgres(vt::TDbConnection& connection);

/*
 * Keeps a local SQLite table of transactions. Each call opens its own connection, prepares one
 * statement and runs it. The unique_ptr deleters close the statement and connection on every
 * return path. initialize creates the table, insert upserts a row by hash, and list reads every
 * row newest first while checking each column's stored type. insert and list prepare against
 * tx_history, so initialize must have run on that file first.
 */
#include "history/history.h"

#include <sqlite3.h>

#include <memory>

#include "platform/os.h"
#include "platform/platform.h"

namespace talvex::history {

namespace {

// tx_hash is the primary key, which is what lets kInsert's OR REPLACE overwrite an earlier row
// with the same hash.
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS tx_history (\n"
    "    tx_hash TEXT PRIMARY KEY,\n"
    "    from_address TEXT NOT NULL,\n"
    "    to_address TEXT NOT NULL,\n"
    "    amount TEXT NOT NULL,\n"
    "    timestamp INTEGER NOT NULL,\n"
    "    status TEXT NOT NULL\n"
    ")";

constexpr const char* kInsert =
    "INSERT OR REPLACE INTO tx_history (tx_hash, from_address, to_address, amount, timestamp, "
    "status)\nVALUES (?1, ?2, ?3, ?4, ?5, ?6)";

// The column order fixes the indices list reads: 0–3 and 5 are text, and 4 is an integer. Rows
// with equal timestamps come back in no defined order.
constexpr const char* kSelect =
    "SELECT tx_hash, from_address, to_address, amount, timestamp, status FROM tx_history "
    "ORDER BY timestamp DESC";

struct DbClose {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Db = std::unique_ptr<sqlite3, DbClose>;

struct StmtFinalize {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtFinalize>;

// Prefers the connection's own message; when there is no connection, only the code's generic text
// is available.
std::string message_of(sqlite3* db, int rc) {
  if (db != nullptr) return sqlite3_errmsg(db);
  return sqlite3_errstr(rc);
}

// One short-lived connection per operation, used by one thread only.
Result<Db> open(const std::filesystem::path& path) {
  sqlite3* raw = nullptr;
  // NOMUTEX drops SQLite's per-connection locking. CREATE makes the file when it is missing.
  const int flags =
      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
  int rc = sqlite3_open_v2(platform::path_to_utf8(path).c_str(), &raw, flags, nullptr);
  // The handle is wrapped before rc is checked, because a failed open can still return a handle
  // that must be closed. message_of reads its error while it is still open.
  Db db(raw);
  if (rc != SQLITE_OK) return err(message_of(raw, rc));
  sqlite3_extended_result_codes(raw, 1);
  // When another connection holds the file, calls retry for up to 5000 ms before failing as busy.
  sqlite3_busy_timeout(raw, 5000);
  return db;
}

Result<Stmt> prepare(sqlite3* db, const char* sql) {
  sqlite3_stmt* raw = nullptr;
  // A length of -1 reads the SQL up to its terminating NUL.
  int rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
  Stmt st(raw);
  if (rc != SQLITE_OK) return err(message_of(db, rc));
  return st;
}

const char* type_name(int t) {
  switch (t) {
    case SQLITE_INTEGER: return "Integer";
    case SQLITE_FLOAT: return "Real";
    case SQLITE_TEXT: return "Text";
    case SQLITE_BLOB: return "Blob";
    default: return "Null";
  }
}

// Refuses any value not stored as TEXT instead of letting SQLite convert it. For example, an
// integer in column 0 fails with "Invalid column type Integer at index: 0, name: tx_hash".
Result<std::string> text_column(sqlite3_stmt* st, int i) {
  int t = sqlite3_column_type(st, i);
  if (t != SQLITE_TEXT) {
    return err(std::string("Invalid column type ") + type_name(t) + " at index: " +
               std::to_string(i) + ", name: " + sqlite3_column_name(st, i));
  }
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
  // column_bytes is called after column_text, so the length matches the returned text.
  return std::string(p, static_cast<size_t>(sqlite3_column_bytes(st, i)));
}

}  // namespace

Result<std::filesystem::path> cache_path() {
  auto dir = platform::data_directory();
  // A missing profile gives fixed text, and a failed create gives the OS's text.
  if (!dir.path) {
    if (dir.failure == platform::DataDirFailure::kNoProfile) return err("Failed to get home dir");
    return err(dir.os_error);
  }
  return *dir.path / kCacheFileName;
}

Result<void> initialize(const std::filesystem::path& path) {
  auto db = open(path);
  if (!db) return err(db.error());
  char* msg = nullptr;
  int rc = sqlite3_exec(db.value().get(), kCreateTable, nullptr, nullptr, &msg);
  if (rc != SQLITE_OK) {
    // sqlite3_exec may leave msg null; the code's generic text is then used. A non-null msg must
    // be freed with sqlite3_free.
    std::string text = msg ? msg : sqlite3_errstr(rc);
    sqlite3_free(msg);
    return err(text);
  }
  return {};
}

Result<void> initialize_at_startup() {
  auto dir = platform::data_directory();
  if (!dir.path) {
    if (dir.failure == platform::DataDirFailure::kNoProfile) return err("Failed to get home dir");
    // This prefix is added only at start-up, not by cache_path.
    return err("error while running the application: unexpected error: " + dir.os_error);
  }
  if (auto init = initialize(*dir.path / kCacheFileName); !init) {
    return err("Failed to initialize SQLite database cache: " + init.error());
  }
  return {};
}

Result<void> insert(const std::filesystem::path& path, const CachedTx& tx) {
  auto db = open(path);
  if (!db) return err(db.error());
  sqlite3* h = db.value().get();
  auto st = prepare(h, kInsert);
  if (!st) return err(st.error());
  sqlite3_stmt* s = st.value().get();
  // SQLITE_TRANSIENT makes SQLite copy each value at bind time.
  auto bind_text = [&](int i, const std::string& v) {
    return sqlite3_bind_text(s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
  };
  // The chain stops at the first failing bind, and message_of reports that failure.
  int rc = bind_text(1, tx.tx_hash);
  if (rc == SQLITE_OK) rc = bind_text(2, tx.from_address);
  if (rc == SQLITE_OK) rc = bind_text(3, tx.to_address);
  if (rc == SQLITE_OK) rc = bind_text(4, tx.amount);
  if (rc == SQLITE_OK) rc = sqlite3_bind_int64(s, 5, tx.timestamp);
  if (rc == SQLITE_OK) rc = bind_text(6, tx.status);
  if (rc != SQLITE_OK) return err(message_of(h, rc));
  rc = sqlite3_step(s);
  // A successful INSERT finishes in one step with SQLITE_DONE; any other code is an error.
  if (rc != SQLITE_DONE) return err(message_of(h, rc));
  return {};
}

Result<std::vector<CachedTx>> list(const std::filesystem::path& path) {
  auto db = open(path);
  if (!db) return err(db.error());
  sqlite3* h = db.value().get();
  auto st = prepare(h, kSelect);
  if (!st) return err(st.error());
  sqlite3_stmt* s = st.value().get();
  std::vector<CachedTx> rows;
  for (;;) {
    int rc = sqlite3_step(s);
    if (rc == SQLITE_DONE) break;
    // Any code other than a row or done aborts the read, and the rows read so far are discarded.
    if (rc != SQLITE_ROW) return err(message_of(h, rc));
    CachedTx tx;
    // These point at the fields in the same order as kSelect's columns 0–3.
    std::string* text_fields[] = {&tx.tx_hash, &tx.from_address, &tx.to_address, &tx.amount};
    for (int i = 0; i < 4; ++i) {
      auto v = text_column(s, i);
      if (!v) return err(v.error());
      *text_fields[i] = std::move(v.value());
    }
    // A REAL or TEXT timestamp fails the read instead of being converted by column_int64.
    if (int t = sqlite3_column_type(s, 4); t != SQLITE_INTEGER) {
      return err(std::string("Invalid column type ") + type_name(t) +
                 " at index: 4, name: " + sqlite3_column_name(s, 4));
    }
    tx.timestamp = sqlite3_column_int64(s, 4);
    auto status = text_column(s, 5);
    if (!status) return err(status.error());
    tx.status = std::move(status.value());
    rows.push_back(std::move(tx));
  }
  return rows;
}

Result<std::string> cache_transaction(const CachedTx& tx) {
  auto path = cache_path();
  if (!path) return err(path.error());
  auto r = insert(path.value(), tx);
  if (!r) return err(r.error());
  return std::string("Transaction cached successfully");
}

// An empty table gives an empty vector.
Result<std::vector<CachedTx>> get_cached_transactions() {
  auto path = cache_path();
  if (!path) return err(path.error());
  return list(path.value());
}

}  // namespace talvex::history

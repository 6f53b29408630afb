// SQLite history of transfers sent from this machine (`tx_history` in `.talvex/cache.db`).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "common/result.h"

namespace talvex::history {

struct CachedTx {
  std::string tx_hash;
  std::string from_address;
  std::string to_address;
  std::string amount;
  std::int64_t timestamp = 0;
  std::string status;

  bool operator==(const CachedTx&) const = default;
};

inline constexpr const char* kCacheFileName = "cache.db";

// `<profile>/.talvex/cache.db`, creating the data directory when missing.
// Fails with "Failed to get home dir" or the OS error of creating the directory.
Result<std::filesystem::path> cache_path();

// Opens (creating) the database at `db`, creates the table if missing, closes it again.
Result<void> initialize(const std::filesystem::path& db);

// The start-up step: data directory, database file and table, closed again. The error is the
// message start-up ends with ("Failed to get home dir", "Failed to initialize SQLite database
// cache: " and SQLite's text, or the OS error of creating the data directory).
Result<void> initialize_at_startup();

// Inserts the record, replacing any row with the same hash.
Result<std::string> cache_transaction(const CachedTx& tx);
Result<void> insert(const std::filesystem::path& db, const CachedTx& tx);

// Every row, newest first. A row that does not convert fails the whole read.
Result<std::vector<CachedTx>> get_cached_transactions();
Result<std::vector<CachedTx>> list(const std::filesystem::path& db);

}  // namespace talvex::history

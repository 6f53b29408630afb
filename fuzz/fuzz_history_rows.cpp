// Arbitrary bytes as the content of a damaged or foreign cache.db: a table layout (the real
// one, untyped columns that keep any value, a missing column, no table) and rows whose
// columns take any SQLite type and value, written with SQLite, then read back by the history
// reader. The reader succeeds exactly when every row has text, text, text, text, integer,
// text; then it returns every row unchanged, newest first; otherwise it fails with an error.
// Each layout is one database in SQLite's in-memory file system (shared by name within the
// process), made once and emptied per input, so the reader opens it by URI like a file,
// without a disk write or a schema change per input.
#include <fuzzer/FuzzedDataProvider.h>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "history/history.h"

namespace {

constexpr const char* kLayouts[] = {
    // The table as the program creates it: TEXT affinity turns numbers into text.
    "CREATE TABLE tx_history (tx_hash TEXT PRIMARY KEY, from_address TEXT NOT NULL, "
    "to_address TEXT NOT NULL, amount TEXT NOT NULL, timestamp INTEGER NOT NULL, "
    "status TEXT NOT NULL)",
    // Another writer's table: no types and no constraints, so any value stays as written.
    "CREATE TABLE tx_history (tx_hash, from_address, to_address, amount, timestamp, status)",
    // An older or foreign layout without the status column.
    "CREATE TABLE tx_history (tx_hash, from_address, to_address, amount, timestamp)",
    // No table at all.
    nullptr,
};
constexpr std::size_t kLayoutCount = std::size(kLayouts);

std::string uri(std::size_t layout) {
  return "file:/talvex-fuzz-cache-" + std::to_string(layout) + ".db?vfs=memdb";
}

// One connection per layout, held open for the whole run so its database stays alive.
sqlite3* keeper(std::size_t layout) {
  static const std::array<sqlite3*, kLayoutCount> dbs = [] {
    std::array<sqlite3*, kLayoutCount> h{};
    for (std::size_t i = 0; i < kLayoutCount; ++i) {
      if (sqlite3_open_v2(uri(i).c_str(), &h[i],
                          SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI,
                          nullptr) != SQLITE_OK ||
          (kLayouts[i] != nullptr &&
           sqlite3_exec(h[i], kLayouts[i], nullptr, nullptr, nullptr) != SQLITE_OK)) {
        std::abort();
      }
    }
    return h;
  }();
  return dbs[layout];
}

// Binds one fuzz-chosen value of any storage class.
void bind_any(sqlite3_stmt* st, int i, FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange(0, 4)) {
    case 0:
      sqlite3_bind_null(st, i);
      break;
    case 1:
      sqlite3_bind_int64(st, i, in.ConsumeIntegral<std::int64_t>());
      break;
    case 2:
      sqlite3_bind_double(st, i, in.ConsumeFloatingPoint<double>());
      break;
    case 3: {
      const std::string s = in.ConsumeRandomLengthString(80);
      sqlite3_bind_text(st, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
      break;
    }
    default: {
      const std::string s = in.ConsumeRandomLengthString(80);
      sqlite3_bind_blob(st, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
      break;
    }
  }
}

using Row =
    std::tuple<std::string, std::string, std::string, std::string, std::int64_t, std::string>;

// What is stored, read with SQLite alone: the rows, and whether all have the reader's types.
bool stored_rows(sqlite3* db, std::vector<Row>& rows) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT * FROM tx_history", -1, &st, nullptr) != SQLITE_OK) {
    return false;
  }
  bool typed = sqlite3_column_count(st) == 6;
  auto text = [&](int i) {
    if (sqlite3_column_type(st, i) != SQLITE_TEXT) typed = false;
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
    return std::string(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(st, i)));
  };
  while (typed && sqlite3_step(st) == SQLITE_ROW) {
    Row r;
    std::get<0>(r) = text(0);
    std::get<1>(r) = text(1);
    std::get<2>(r) = text(2);
    std::get<3>(r) = text(3);
    if (sqlite3_column_type(st, 4) != SQLITE_INTEGER) typed = false;
    std::get<4>(r) = sqlite3_column_int64(st, 4);
    std::get<5>(r) = text(5);
    rows.push_back(std::move(r));
  }
  sqlite3_finalize(st);
  return typed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const std::size_t layout = in.ConsumeIntegralInRange<std::size_t>(0, kLayoutCount - 1);
  sqlite3* db = keeper(layout);
  if (kLayouts[layout] != nullptr) {
    if (sqlite3_exec(db, "DELETE FROM tx_history", nullptr, nullptr, nullptr) != SQLITE_OK) {
      std::abort();
    }
    const int columns = layout == 2 ? 5 : 6;
    const char* insert = columns == 6 ? "INSERT INTO tx_history VALUES (?,?,?,?,?,?)"
                                      : "INSERT INTO tx_history VALUES (?,?,?,?,?)";
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, insert, -1, &st, nullptr) != SQLITE_OK) std::abort();
    const int count = in.ConsumeIntegralInRange(0, 6);
    for (int n = 0; n < count; ++n) {
      for (int i = 1; i <= columns; ++i) bind_any(st, i, in);
      // A row the layout's constraints refuse (NULL, a repeated hash) is simply not stored.
      (void)sqlite3_step(st);
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
  }

  std::vector<Row> expected;
  const bool readable = kLayouts[layout] != nullptr && stored_rows(db, expected);
  const auto got = talvex::history::list(uri(layout));
  if (got.ok() != readable) std::abort();
  if (!got.ok()) {
    if (got.error().empty()) std::abort();
    return 0;
  }
  std::vector<Row> rows;
  std::int64_t last = INT64_MAX;
  for (const auto& tx : got.value()) {
    if (tx.timestamp > last) std::abort();
    last = tx.timestamp;
    rows.emplace_back(tx.tx_hash, tx.from_address, tx.to_address, tx.amount, tx.timestamp,
                      tx.status);
  }
  std::sort(rows.begin(), rows.end());
  std::sort(expected.begin(), expected.end());
  if (rows != expected) std::abort();
  return 0;
}

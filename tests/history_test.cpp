/*
 * Tests the transaction cache kept in SQLite. cache_path finds the database under the temporary
 * home, initialize creates the table, cache_transaction writes a row keyed by hash, and
 * get_cached_transactions reads rows newest first. The fixture opens its own raw SQLite
 * connections to drop the table, insert rows of the wrong type or hold a write lock, so the
 * module's handling of damaged or busy databases can be checked. Failures come back as result
 * objects whose error text is SQLite's own message when SQLite is the cause.
 */
#include "history/history.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>

#include "platform/os.h"
#include "testing/temp_home.h"

namespace talvex::history {
namespace {

using testing::TempHome;

// Only hash, timestamp and amount vary; sender, receiver and status are the same in every row.
CachedTx tx(std::string hash, std::int64_t ts, std::string amount = "1 gTVX") {
  return CachedTx{std::move(hash), "0xFrom", "0xto", std::move(amount), ts, "Success"};
}

class HistoryTest : public ::testing::Test {
 protected:
  // Each test starts from an initialized database file. home_ is constructed before SetUp runs, so
  // cache_path resolves inside the temporary home.
  void SetUp() override {
    auto p = cache_path();
    ASSERT_TRUE(p.ok()) << p.error();
    db_ = p.value();
    ASSERT_TRUE(initialize(db_).ok());
  }
  // Uses a separate connection, closed after one statement, so the SQL runs outside the history
  // module. The path is passed as UTF-8 because sqlite3_open takes a UTF-8 file name.
  void exec(const char* sql) {
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(platform::path_to_utf8(db_).c_str(), &h), SQLITE_OK);
    char* msg = nullptr;
    ASSERT_EQ(sqlite3_exec(h, sql, nullptr, nullptr, &msg), SQLITE_OK) << (msg ? msg : "");
    sqlite3_close(h);
  }
  // Returns hashes in listed order; on a failed read it records the failure and returns an empty
  // list.
  std::vector<std::string> hashes() {
    auto rows = get_cached_transactions();
    EXPECT_TRUE(rows.ok()) << rows.error();
    std::vector<std::string> out;
    if (rows.ok()) {
      for (const auto& r : rows.value()) out.push_back(r.tx_hash);
    }
    return out;
  }

  TempHome home_;
  std::filesystem::path db_;
};

TEST_F(HistoryTest, EmptyTableListsNothing) {
  auto rows = get_cached_transactions();
  ASSERT_TRUE(rows.ok()) << rows.error();
  EXPECT_TRUE(rows.value().empty());
}

// Rows are listed by timestamp, largest first, so insert order does not matter and 0 and -5 come
// after every positive time.
TEST_F(HistoryTest, ListsNewestFirstWithZeroAndNegativeLast) {
  for (auto [h, ts] : std::vector<std::pair<std::string, std::int64_t>>{
           {"a", 100}, {"c", 300}, {"b", 200}, {"zero", 0}, {"neg", -5}}) {
    auto r = cache_transaction(tx(h, ts));
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r.value(), "Transaction cached successfully");
  }
  EXPECT_EQ(hashes(), (std::vector<std::string>{"c", "b", "a", "zero", "neg"}));
}

TEST_F(HistoryTest, SameHashReplacesTheWholeRow) {
  ASSERT_TRUE(cache_transaction(tx("0xabc", 100, "1 gTVX")).ok());
  // Same hash, every other field different, and an older timestamp: the stored row must become
  // exactly the second record, not a merge of the two.
  CachedTx second{"0xabc", "0xOther", "0xdest", "2.5 TVX(Token)", 50, "Success"};
  ASSERT_TRUE(cache_transaction(second).ok());
  auto rows = get_cached_transactions();
  ASSERT_TRUE(rows.ok());
  ASSERT_EQ(rows.value().size(), 1u);
  EXPECT_EQ(rows.value()[0], second);
}

TEST_F(HistoryTest, ExtremeTimestampsAndUnicodeSurviveRoundTrip) {
  // INT64_MAX and INT64_MIN must come back unchanged and in that order. Non-ASCII text and an
  // empty amount and status are kept as written.
  CachedTx big{"0x1", "从", "到", "１.５ gTVX", INT64_MAX, "Success"};
  CachedTx small{"0x2", "a", "b", "", INT64_MIN, ""};
  ASSERT_TRUE(cache_transaction(small).ok());
  ASSERT_TRUE(cache_transaction(big).ok());
  auto rows = get_cached_transactions();
  ASSERT_TRUE(rows.ok());
  ASSERT_EQ(rows.value().size(), 2u);
  EXPECT_EQ(rows.value()[0], big);
  EXPECT_EQ(rows.value()[1], small);
}

TEST_F(HistoryTest, RowOfWrongTypeFailsWholeListWithColumnNamed) {
  ASSERT_TRUE(cache_transaction(tx("good", 10)).ok());
  // Each raw insert puts text or a blob where the reader expects another type. The whole list then
  // fails rather than skipping the row, and the error names the column by index and name in VALUES
  // order: tx_hash 0, timestamp 4, status 5.
  struct Case {
    const char* sql;
    const char* expect;
  } cases[] = {
      {"INSERT INTO tx_history VALUES ('bad', 'f', 't', 'a', 'soon', 'Success')",
       "index: 4, name: timestamp"},
      {"INSERT INTO tx_history VALUES (X'0102', 'f', 't', 'a', 5, 'Success')",
       "index: 0, name: tx_hash"},
      {"INSERT INTO tx_history VALUES ('st', 'f', 't', 'a', 5, X'00')",
       "index: 5, name: status"},
  };
  for (const auto& c : cases) {
    // Only one bad row exists per case. The 'good' row stays, so the failure cannot be explained
    // by an empty table.
    exec("DELETE FROM tx_history WHERE tx_hash <> 'good'");
    exec(c.sql);
    auto rows = get_cached_transactions();
    ASSERT_FALSE(rows.ok()) << c.sql;
    EXPECT_NE(rows.error().find(c.expect), std::string::npos) << rows.error();
  }
}

TEST_F(HistoryTest, MissingTableReportsSqliteMessage) {
  exec("DROP TABLE tx_history");
  auto rows = get_cached_transactions();
  ASSERT_FALSE(rows.ok());
  // SQLite's message is passed through unchanged as the error text, for reading and writing alike.
  EXPECT_EQ(rows.error(), "no such table: tx_history");
  auto ins = cache_transaction(tx("x", 1));
  ASSERT_FALSE(ins.ok());
  EXPECT_EQ(ins.error(), "no such table: tx_history");
}

// Another connection (here: in this process, as another program would hold it) keeps the
// write lock past the busy timeout.
TEST_F(HistoryTest, WriteLockHeldPastBusyTimeoutFails) {
  // BEGIN EXCLUSIVE on a second connection holds the lock. cache_transaction must keep waiting at
  // least 4.5 s before it gives up with SQLite's busy message.
  sqlite3* holder = nullptr;
  ASSERT_EQ(sqlite3_open(platform::path_to_utf8(db_).c_str(), &holder), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  auto start = std::chrono::steady_clock::now();
  auto r = cache_transaction(tx("locked", 1));
  auto waited = std::chrono::steady_clock::now() - start;
  // The lock is released before the assertions so that hashes() can read, and that read must find
  // nothing written.
  sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(holder);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "database is locked");
  EXPECT_GE(waited, std::chrono::milliseconds(4500));
  EXPECT_EQ(hashes(), std::vector<std::string>{});
}

TEST(HistoryInit, NotADatabaseFails) {
  TempHome home;
  std::filesystem::create_directories(home.data_dir());
  // A text file where the database should be makes initialize fail with SQLite's own message.
  testing::write_text(home.data_dir() / "cache.db", "these are not the bytes of a database\n");
  auto r = initialize(home.data_dir() / "cache.db");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "file is not a database");
}

TEST(HistoryInit, CreatesDataDirectoryAndKeepsExistingRows) {
  TempHome home;
  // cache_path itself creates the data directory. Calling initialize a second time must not drop
  // or empty the existing table.
  auto p = cache_path();
  ASSERT_TRUE(p.ok());
  EXPECT_TRUE(std::filesystem::is_directory(home.data_dir()));
  ASSERT_TRUE(initialize(p.value()).ok());
  ASSERT_TRUE(cache_transaction(tx("kept", 7)).ok());
  ASSERT_TRUE(initialize(p.value()).ok());
  auto rows = get_cached_transactions();
  ASSERT_TRUE(rows.ok());
  ASSERT_EQ(rows.value().size(), 1u);
  EXPECT_EQ(rows.value()[0].tx_hash, "kept");
}

// A profile folder with a non-ASCII name (C:\Users\张三): SQLite is given the path in UTF-8.
TEST(HistoryInit, ProfileFolderWithAChineseName) {
  TempHome home;
  // The folder name is built from UTF-8 bytes through path_from_utf8. The cache must land in
  // .talvex/cache.db under that profile.
  const auto profile = home.path() / platform::path_from_utf8("\xE5\xBC\xA0\xE4\xB8\x89");
  std::filesystem::create_directories(profile);
  testing::set_profile(profile);
  ASSERT_TRUE(initialize_at_startup().ok());
  ASSERT_TRUE(cache_transaction(tx("zh", 5)).ok());
  EXPECT_TRUE(std::filesystem::is_regular_file(profile / ".talvex" / "cache.db"));
  auto rows = get_cached_transactions();
  ASSERT_TRUE(rows.ok()) << rows.error();
  ASSERT_EQ(rows.value().size(), 1u);
  EXPECT_EQ(rows.value()[0].tx_hash, "zh");
}

}  // namespace
}  // namespace talvex::history

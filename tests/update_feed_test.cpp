// The updater against the devnet update feed on loopback: endpoint fallback, manifest
// refusals, download events, and install or refusal of what was served.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>

#include "update/updater.h"
#include "update/version.h"
#include "update_support.h"

namespace talvex::update {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using testing::read_text;
using testing::write_text;
using testing::update::base64;
using testing::update::FeedServer;
using testing::update::SigningKey;
using Clock = std::chrono::steady_clock;

// A loopback port with nothing listening: bound, then closed.
int closed_port() {
  // Binding with the port left at zero in the zeroed address lets the kernel pick a free loopback
  // port. getsockname reads that number back, and closing the socket leaves the port with no
  // listener, so a connection there is refused rather than left waiting.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  // sin_port holds the port in network byte order, hence ntohs.
  return ntohs(a.sin_port);
}

// Builds the costly pieces once per suite as statics: the temporary home, the feed directory, the
// signing key, the loopback feed server with two endpoints and one signed artifact. Each test gets
// fresh Settings and its own program file. Tests change endpoint behaviour through feed_->set, and
// SetUp puts both endpoints back to serving the signed 1.5.0 manifest.
class Feed : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    home_ = new testing::TempHome();
    root_ = home_->path() / "feed";
    fs::create_directories(root_);
    key_ = new SigningKey(SigningKey::generate(home_->path() / "key"));
    feed_ = new FeedServer(root_);
    // A 300 000-byte artifact signed as release 1.5.0.
    std::string content;
    // Each byte is the low 8 bits of i*7 + i/251. The i/251 term shifts the pattern every 251
    // bytes, so the content does not repeat with the 256-byte period of i*7 alone; for example i =
    // 251 gives 1758, stored as the byte 222.
    for (int i = 0; i < 300000; ++i) content.push_back(static_cast<char>(i * 7 + i / 251));
    write_text(root_ / "talvex-1.5.0", content);
    // The signature is made only after the artifact is written, over its bytes and a trusted
    // comment naming version, platform and file. It is Base64 of the .minisig text and is shared
    // by every manifest the fixture builds.
    signature_ = new std::string(base64(key_->sign(
        root_ / "talvex-1.5.0", "version:1.5.0 platform:linux-x86_64 file:talvex-1.5.0")));
  }
  // The server is deleted first and the home last, after everything that was built under its path.
  static void TearDownTestSuite() {
    delete feed_;
    delete signature_;
    delete key_;
    delete home_;
  }

  // Resets both endpoints to serving the signed 1.5.0 manifest with request counts zeroed. Tests
  // that loop over cases call it again so that each case starts from this state. The program lives
  // under a folder named after the test, and its "old program" text is what later checks compare
  // against to see that nothing was installed.
  void SetUp() override {
    for (int i = 0; i < 2; ++i) {
      feed_->set(i, {{"mode", "serve"}, {"manifest", manifest("1.5.0")}, {"resetCount", true}});
    }
    // Endpoint 0 is asked first, and endpoint 1 only when endpoint 0 fails.
    settings_.endpoints = {feed_->manifest_url(0), feed_->manifest_url(1)};
    settings_.public_key = key_->public_base64;
    // Below 1.5.0, so the served release counts as newer.
    settings_.current_version = "1.4.1";
    program_ =
        home_->path() / ::testing::UnitTest::GetInstance()->current_test_info()->name() / "program";
    fs::create_directories(program_.parent_path());
    write_text(program_, "old program");
    settings_.program_path = program_;
  }

  // The signature is always the suite's one for the 1.5.0 artifact, whatever artifact is named. A
  // manifest pointing at another file therefore carries a signature that does not match that file.
  // chunked selects the URL whose response comes without a known length.
  static Json manifest(const std::string& version, const std::string& artifact = "talvex-1.5.0",
                       bool chunked = false) {
    return Json{
        {"version", version},
        {"notes", Json::array({"Signed self-update", "Faster start"})},
        {"pub_date", "2026-10-01T12:00:00Z"},
        {"platforms",
         {{"linux-x86_64",
           {{"url", feed_->artifact_url(artifact, chunked)}, {"signature", *signature_}}}}}};
  }

  // A counter kept by the server for each endpoint and zeroed by SetUp through "resetCount".
  int requests(int endpoint) const { return feed_->state(endpoint).at("requests"); }

  static testing::TempHome* home_;
  static fs::path root_;
  static SigningKey* key_;
  static FeedServer* feed_;
  static std::string* signature_;
  Settings settings_;
  fs::path program_;
};
testing::TempHome* Feed::home_ = nullptr;
fs::path Feed::root_;
SigningKey* Feed::key_ = nullptr;
FeedServer* Feed::feed_ = nullptr;
std::string* Feed::signature_ = nullptr;

// Only endpoint 0 is asked, once, with an Accept header of application/json, and the array of
// notes comes back joined by line breaks.
TEST_F(Feed, CheckFindsANewerReleaseOnTheFirstEndpoint) {
  const auto r = Updater(settings_).check();
  ASSERT_TRUE(r.ok()) << r.error();
  ASSERT_TRUE(r.value().has_value());
  const Update& u = *r.value();
  EXPECT_EQ(u.version, "1.5.0");
  EXPECT_EQ(u.current_version, "1.4.1");
  EXPECT_EQ(u.notes.value_or("<none>"), "Signed self-update\nFaster start");
  EXPECT_EQ(u.pub_date.value_or(""), "2026-10-01T12:00:00Z");
  EXPECT_EQ(u.url, feed_->artifact_url("talvex-1.5.0"));
  EXPECT_EQ(u.endpoint, feed_->manifest_url(0));
  EXPECT_EQ(requests(0), 1);
  EXPECT_EQ(requests(1), 0);
  EXPECT_EQ(feed_->state(0).at("accept"), "application/json");
}

// Comparison follows semantic-version precedence. A leading "v" and build metadata are ignored,
// and a pre-release of 1.4.1 ranks below 1.4.1. 1.4.2-beta.1 still ranks above 1.4.1 because the
// core version decides first. 1.10.0 beats 1.4.1 because the parts compare as numbers (10 > 4),
// not as text.
TEST_F(Feed, CheckAnswersNothingUnlessTheReleaseIsNewer) {
  struct Case {
    const char* version;
    bool newer;
  };
  const Case cases[] = {{"v1.4.1", false}, {"1.4.1+build.9", false}, {"1.4.1-rc.1", false},
                        {"1.3.9", false},  {"1.4.2", true},          {"1.4.2-beta.1", true},
                        {"v1.10.0", true}};
  for (const Case& c : cases) {
    // SetUp is not rerun here, so endpoint 1's counter keeps adding up over all seven cases, and
    // the final check covers every one of them.
    feed_->set(0, {{"manifest", manifest(c.version)}});
    const auto r = Updater(settings_).check();
    ASSERT_TRUE(r.ok()) << c.version << ": " << r.error();
    EXPECT_EQ(r.value().has_value(), c.newer) << c.version;
    // The answer carries the semantic version, without the manifest's "v".
    if (r.value()) {
      // For "v1.10.0" this shows that the "v" was dropped.
      EXPECT_EQ(r.value()->version.front(), '1') << c.version;
    }
  }
  // A valid "not newer" answer is final: the second endpoint is not asked.
  EXPECT_EQ(requests(1), 0);
}

// A broken or refused manifest on endpoint 0, unlike a valid "not newer" one, sends the check on
// to endpoint 1. The unsigned case even offers 1.6.0, yet the answer is endpoint 1's 1.5.0, so a
// newer but invalid manifest is not taken.
TEST_F(Feed, FailingFirstEndpointFallsBackToTheSecond) {
  struct Case {
    const char* what;
    Json first;
  };
  const Case cases[] = {
      {"404", {{"mode", "404"}}},
      {"invalid JSON", {{"body", "{\"version\": "}}},
      {"not a semantic version", {{"manifest", manifest("1.4.1.1")}}},
      {"no signature",
       {{"manifest",
         [] {
           Json m = manifest("1.6.0");
           m["platforms"]["linux-x86_64"].erase("signature");
           return m;
         }()}}},
  };
  for (const Case& c : cases) {
    // Restores both endpoints and zeroes the counters, so each case expects exactly one request
    // per endpoint.
    SetUp();
    feed_->set(0, c.first);
    const auto r = Updater(settings_).check();
    ASSERT_TRUE(r.ok()) << c.what << ": " << r.error();
    ASSERT_TRUE(r.value().has_value()) << c.what;
    EXPECT_EQ(r.value()->endpoint, feed_->manifest_url(1)) << c.what;
    EXPECT_EQ(r.value()->version, "1.5.0") << c.what;
    EXPECT_EQ(requests(0), 1) << c.what;
    EXPECT_EQ(requests(1), 1) << c.what;
  }
}

// The elapsed-time bounds place the wait on the stalled endpoint between 3.4 s and 4.9 s, short of
// the 5 s stall. A 9.0.0 answer would mean the check had waited out the stall.
TEST_F(Feed, StalledFirstEndpointFallsBackAfterTheTimeout) {
  // The stalled endpoint would answer a newer release after 5 s; only the timeout moves on.
  feed_->set(0, {{"mode", "stall"}, {"stallMs", 5000}, {"manifest", manifest("9.0.0")}});
  const auto start = Clock::now();
  const auto r = Updater(settings_).check();
  const auto elapsed = Clock::now() - start;
  ASSERT_TRUE(r.ok()) << r.error();
  ASSERT_TRUE(r.value().has_value());
  EXPECT_EQ(r.value()->version, "1.5.0");
  EXPECT_EQ(r.value()->endpoint, feed_->manifest_url(1));
  EXPECT_GE(elapsed, std::chrono::milliseconds(3400));
  EXPECT_LT(elapsed, std::chrono::milliseconds(4900));
}

// The error must name each endpoint URL, followed by ": " and that endpoint's own reason.
TEST_F(Feed, BothEndpointsDownIsAnErrorNamingEach) {
  struct Case {
    const char* what;
    Json first;
    Json second;
    const char* first_error;
    const char* second_error;
  };
  // Built once before the table, because each one needs an erase after manifest() returns.
  Json unsigned_manifest = manifest("1.5.0");
  unsigned_manifest["platforms"]["linux-x86_64"].erase("signature");
  Json no_url = manifest("1.5.0");
  no_url["platforms"]["linux-x86_64"].erase("url");
  const Case cases[] = {
      {"404 and 404", {{"mode", "404"}}, {{"mode", "404"}}, "HTTP status 404", "HTTP status 404"},
      {"no signature on both",
       {{"manifest", unsigned_manifest}},
       {{"manifest", unsigned_manifest}},
       "has no \"signature\"",
       "has no \"signature\""},
      {"no url, then 404",
       {{"manifest", no_url}},
       {{"mode", "404"}},
       "has no \"url\"",
       "HTTP status 404"},
  };
  for (const Case& c : cases) {
    SetUp();
    feed_->set(0, c.first);
    feed_->set(1, c.second);
    const auto r = Updater(settings_).check();
    ASSERT_FALSE(r.ok()) << c.what;
    const std::string& e = r.error();
    const auto first_at = e.find(feed_->manifest_url(0) + ": ");
    const auto second_at = e.find(feed_->manifest_url(1) + ": ");
    ASSERT_NE(first_at, std::string::npos) << e;
    ASSERT_NE(second_at, std::string::npos) << e;
    // Only the text from endpoint 0's URL up to endpoint 1's URL is searched, so a reason reported
    // for endpoint 1 cannot satisfy the check for endpoint 0.
    EXPECT_NE(e.substr(first_at, second_at - first_at).find(c.first_error), std::string::npos)
        << c.what << ": " << e;
    EXPECT_NE(e.substr(second_at).find(c.second_error), std::string::npos) << c.what << ": " << e;
  }
}

// Both connections are refused, and the combined error carries the "update check failed: " prefix.
TEST_F(Feed, NothingListeningOnEitherEndpointIsAnError) {
  settings_.endpoints = {"http://127.0.0.1:" + std::to_string(closed_port()) + "/latest.json",
                         "http://127.0.0.1:" + std::to_string(closed_port()) + "/latest.json"};
  const auto r = Updater(settings_).check();
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().find("update check failed: "), std::string::npos) << r.error();
}

// Collects every event in order. The listener captures this, so the Recorded object must stay in
// place while a download uses it.
struct Recorded {
  std::vector<DownloadEvent> events;
  DownloadListener listener() {
    return [this](const DownloadEvent& e) { events.push_back(e); };
  }
};

// For plain and chunked responses alike, one kStarted comes first and one kFinished last, with
// only kProgress in between. Each progress event has a positive chunk length, and together they
// sum to the 300 000 bytes. The start event carries the length only when the response is not
// chunked.
TEST_F(Feed, DownloadReportsStartEachChunkAndFinish) {
  const std::string content = read_text(root_ / "talvex-1.5.0");
  for (const bool chunked : {false, true}) {
    feed_->set(0, {{"manifest", manifest("1.5.0", "talvex-1.5.0", chunked)}});
    // The check and the download use separate Updater objects, so the Update value, with the same
    // settings, carries everything the download needs.
    const auto check = Updater(settings_).check();
    ASSERT_TRUE(check.ok() && check.value().has_value()) << (check.ok() ? "" : check.error());
    Recorded rec;
    const auto bytes = Updater(settings_).download(*check.value(), rec.listener());
    ASSERT_TRUE(bytes.ok()) << bytes.error();
    EXPECT_EQ(bytes.value(), content);
    const auto& ev = rec.events;
    // At least four events means at least two progress events.
    ASSERT_GE(ev.size(), 4u) << "several chunks expected for 300 000 bytes";
    EXPECT_EQ(ev.front().kind, DownloadEvent::Kind::kStarted);
    if (chunked) {
      EXPECT_FALSE(ev.front().content_length.has_value());
    } else {
      EXPECT_EQ(ev.front().content_length.value_or(0), content.size());
    }
    EXPECT_EQ(ev.back().kind, DownloadEvent::Kind::kFinished);
    std::size_t sum = 0;
    // Indices 1 through size-2 are the events between start and finish.
    for (std::size_t i = 1; i + 1 < ev.size(); ++i) {
      EXPECT_EQ(ev[i].kind, DownloadEvent::Kind::kProgress) << i;
      EXPECT_GT(ev[i].chunk_length, 0u) << i;
      sum += ev[i].chunk_length;
    }
    EXPECT_EQ(sum, content.size());
  }
}

// The manifest names a file the server does not have, so the download gets a 404. Install never
// runs, and no kFinished is reported.
TEST_F(Feed, FailedDownloadHasNoFinishEvent) {
  feed_->set(0, {{"manifest", manifest("1.5.0", "missing-artifact")}});
  const auto check = Updater(settings_).check();
  ASSERT_TRUE(check.ok() && check.value().has_value());
  Recorded rec;
  const auto r = Updater(settings_).download_and_install(*check.value(), rec.listener());
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().find("HTTP status 404"), std::string::npos) << r.error();
  for (const auto& e : rec.events) EXPECT_NE(e.kind, DownloadEvent::Kind::kFinished);
  EXPECT_EQ(read_text(program_), "old program");
}

// A server that keeps the download alive a byte at a time, never stalling: the overall limit
// ends it, with no finish event and the program untouched.
TEST_F(Feed, TricklingDownloadFailsAtTheOverallLimit) {
  // Each byte arrives within 100 ms, so no single read waits long. Yet 300 000 bytes at that pace
  // would take far beyond 1.5 s, so only the overall limit can end the download.
  settings_.download_timeout = std::chrono::milliseconds(1500);
  Json m = manifest("1.5.0");
  m["platforms"]["linux-x86_64"]["url"] = feed_->artifact_url("talvex-1.5.0") + "?trickleMs=100";
  feed_->set(0, {{"manifest", m}});
  const auto check = Updater(settings_).check();
  ASSERT_TRUE(check.ok() && check.value().has_value());
  Recorded rec;
  const auto r = Updater(settings_).download_and_install(*check.value(), rec.listener());
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().find("update download failed"), std::string::npos) << r.error();
  EXPECT_NE(r.error().find("timed out"), std::string::npos) << r.error();
  for (const auto& e : rec.events) EXPECT_NE(e.kind, DownloadEvent::Kind::kFinished);
  EXPECT_EQ(read_text(program_), "old program");
}

// The artifact is 300 000 bytes against a limit of 1000. The listener receives nothing, not even
// kStarted, so the size is refused before the download is reported as started.
TEST_F(Feed, OversizedArtifactIsRefusedBeforeItIsRead) {
  settings_.max_artifact_size = 1000;
  const auto check = Updater(settings_).check();
  ASSERT_TRUE(check.ok() && check.value().has_value());
  Recorded rec;
  const auto r = Updater(settings_).download(*check.value(), rec.listener());
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().find("larger than 1000 bytes"), std::string::npos) << r.error();
  EXPECT_TRUE(rec.events.empty());
}

// A feed reached over https may redirect within https, never down to http.
TEST_F(Feed, RedirectsNeverLeaveHttps) {
  const fs::path tls = home_->path() / "tls";
  fs::create_directories(tls);
  const auto made = testing::run_process(
      {"/usr/bin/openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256",
       "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
       "-keyout", (tls / "key.pem").string(), "-out", (tls / "cert.pem").string()},
      home_->path());
  ASSERT_EQ(made.exit_code, 0) << made.err;
  ::setenv("TALVEX_TEST_CA_FILE", (tls / "cert.pem").c_str(), 1);
  // Serves the same feed directory over https with this certificate. Its endpoint 1 serves the
  // manifest, and the only configured endpoint is its endpoint 0, which redirects to each case's
  // location.
  FeedServer secure(root_, std::make_pair(tls / "cert.pem", tls / "key.pem"));
  secure.set(1, {{"mode", "serve"}, {"manifest", manifest("1.5.0")}});
  settings_.endpoints = {secure.manifest_url(0)};

  const struct {
    const char* name;
    std::string location;
    bool found;
  } cases[] = {
      {"https to https", secure.manifest_url(1), true},
      {"https to http", feed_->manifest_url(1), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    secure.set(0, {{"mode", "redirect"}, {"location", c.location}});
    // requests() reads the plain http feed_, so an unchanged count in the refused case shows the
    // redirect was not followed there.
    const int served_before = requests(1);
    const auto check = Updater(settings_).check();
    EXPECT_EQ(check.ok() && check.value().has_value(), c.found)
        << (check.ok() ? "no update" : check.error());
    // The http endpoint is never asked when the redirect is refused.
    if (!c.found) {
      EXPECT_EQ(requests(1), served_before);
    }
  }
  ::unsetenv("TALVEX_TEST_CA_FILE");
}

// Two installs follow: first the tampered file, then the signed one over a program with mode 0700.
TEST_F(Feed, DownloadAndInstallReplacesTheProgramOnlyWhenTheSignatureHolds) {
  // A served file that differs from the signed one by one byte, same signature.
  std::string tampered = read_text(root_ / "talvex-1.5.0");
  // Flips the lowest bit of one byte, while manifest() keeps the signature of the untouched file.
  tampered[12345] ^= 0x01;
  write_text(root_ / "talvex-1.5.0-tampered", tampered);
  feed_->set(0, {{"manifest", manifest("1.5.0", "talvex-1.5.0-tampered")}});
  auto check = Updater(settings_).check();
  ASSERT_TRUE(check.ok() && check.value().has_value());
  Recorded rec;
  auto r = Updater(settings_).download_and_install(*check.value(), rec.listener());
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().find("does not match the file"), std::string::npos) << r.error();
  // A last event of kFinished shows the whole file was downloaded and only verification refused
  // it.
  EXPECT_EQ(rec.events.back().kind, DownloadEvent::Kind::kFinished);  // downloaded, not installed
  EXPECT_EQ(read_text(program_), "old program");

  // A program only its owner may run stays so after the update.
  fs::permissions(program_, fs::perms::owner_all, fs::perm_options::replace);
  feed_->set(0, {{"manifest", manifest("1.5.0")}});
  check = Updater(settings_).check();
  ASSERT_TRUE(check.ok() && check.value().has_value());
  // rec is reused, so its events now accumulate from both calls; they are not checked again.
  r = Updater(settings_).download_and_install(*check.value(), rec.listener());
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(read_text(program_), read_text(root_ / "talvex-1.5.0"));
  // owner_all is 0700, so the check shows the installed file took the old program's mode rather
  // than a default.
  EXPECT_EQ(fs::status(program_).permissions(), fs::perms::owner_all);
}

}  // namespace
}  // namespace talvex::update

namespace talvex::update {
namespace {

// The probe binary is copied over the program and run. It checks endpoint 0, installs the signed
// script over itself and restarts. The probe returns 2, 3, 4 or 64 on every path where control
// comes back to it, so exit code 0 together with the marker shows the new script ran with the
// probe's own arguments.
TEST_F(Feed, RunningProgramInstallsOverItselfAndRestartsIntoTheNewRelease) {
  // The new release is a script that records how it was started.
  const std::string script = "#!/bin/sh\nprintf '%s\\n' restarted \"$@\" > \"$3\"\n";
  write_text(root_ / "talvex-1.5.0-script", script);
  const std::string sig = base64(
      key_->sign(root_ / "talvex-1.5.0-script", "version:1.5.0 platform:linux-x86_64 file:script"));
  Json m = manifest("1.5.0", "talvex-1.5.0-script");
  m["platforms"]["linux-x86_64"]["signature"] = sig;
  feed_->set(0, {{"manifest", m}});

  fs::copy_file(TALVEX_UPDATE_PROBE_BIN, program_, fs::copy_options::overwrite_existing);
  const fs::path marker = program_.parent_path() / "marker";
  const auto run = testing::run_process(
      {program_.string(), feed_->manifest_url(0), key_->public_base64, marker.string()},
      home_->path());
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(read_text(program_), script);
  // The same three arguments, in the same order, that the probe was given.
  EXPECT_EQ(read_text(marker), "restarted\n" + feed_->manifest_url(0) + "\n" + key_->public_base64 +
                                   "\n" + marker.string() + "\n");
}

}  // namespace
}  // namespace talvex::update

namespace talvex::update {
namespace {

// Runs the release-signing script for both signature algorithms and installs from each of the two
// manifest files it writes. Endpoint 0 serves the download/desktop file and endpoint 1 the
// api/desktop file; endpoint 1 is reached by turning endpoint 0 into a 404.
TEST_F(Feed, ReleaseToolingOutputInstallsWithBothAlgorithms) {
  for (const bool legacy : {false, true}) {
    // Fresh endpoints, counters and program for each algorithm.
    SetUp();
    const std::string name = legacy ? "talvex-1.6.0-legacy" : "talvex-1.6.0";
    write_text(root_ / name, "release 1.6.0 " + name);
    const fs::path out = program_.parent_path() / (name + "-feed");
    // The artifact is given as platform, local file and the URL it will be served from. The notes
    // argument holds a real line break, which must come back unchanged.
    std::vector<std::string> argv = {"/bin/bash",
                                     std::string(TALVEX_SOURCE_DIR) + "/scripts/release-sign.sh",
                                     "--version",
                                     "v1.6.0",
                                     "--key",
                                     key_->secret_file.string(),
                                     "--pubkey",
                                     key_->public_file.string(),
                                     "--out",
                                     out.string(),
                                     "--notes",
                                     "Line one\nLine two",
                                     "--artifact",
                                     "linux-x86_64",
                                     (root_ / name).string(),
                                     feed_->artifact_url(name)};
    if (legacy) argv.push_back("--legacy");
    const auto run = testing::run_process(argv, home_->path());
    ASSERT_EQ(run.exit_code, 0) << run.err;
    // Both endpoints' files, served as the tool wrote them.
    feed_->set(0, {{"body", read_text(out / "download/desktop/latest.json")}});
    feed_->set(1, {{"body", read_text(out / "api/desktop/latest.json")}});
    for (int endpoint = 0; endpoint < 2; ++endpoint) {
      if (endpoint == 1) feed_->set(0, {{"mode", "404"}});
      const auto check = Updater(settings_).check();
      ASSERT_TRUE(check.ok()) << check.error();
      ASSERT_TRUE(check.value().has_value());
      EXPECT_EQ(check.value()->endpoint, feed_->manifest_url(endpoint));
      EXPECT_EQ(check.value()->notes.value_or("<none>"), "Line one\nLine two");
      // Restores the old program so that the second install is checked on its own.
      write_text(program_, "old program");
      // An empty listener, since no events are wanted.
      const auto r = Updater(settings_).download_and_install(*check.value(), {});
      ASSERT_TRUE(r.ok()) << (legacy ? "legacy: " : "prehashed: ") << r.error();
      EXPECT_EQ(read_text(program_), "release 1.6.0 " + name);
    }
  }
}

// The release tooling signs only what the host accepts: each version it takes gives a manifest
// the host reads, each one it refuses would have been refused by the host.
TEST_F(Feed, ReleaseToolingTakesExactlyTheVersionsTheHostReads) {
  write_text(root_ / "artifact", "release");
  // A mix of spellings around the edges of semantic versions. No entry is marked good or bad here;
  // the expectation comes from the host's own parser.
  const char* versions[] = {"1.6.0",   "v1.6.0", "1.6.0-rc.1", "1.6.0+build.07", "1.6",
                            "1.6.0.1", "01.6.0", "1.6.0-01",   "1.6.0-"};
  int n = 0;
  for (const char* version : versions) {
    SCOPED_TRACE(version);
    const fs::path out = program_.parent_path() / ("out-" + std::to_string(n++));
    const auto run = testing::run_process(
        {"/bin/bash", std::string(TALVEX_SOURCE_DIR) + "/scripts/release-sign.sh", "--version",
         version, "--key", key_->secret_file.string(), "--out", out.string(), "--artifact",
         "linux-x86_64", (root_ / "artifact").string(), feed_->artifact_url("artifact")},
        home_->path());
    const bool host_reads = parse_release_version(version).has_value();
    // The script must exit 0 exactly when the host parses the version, and 2 otherwise.
    EXPECT_EQ(run.exit_code, host_reads ? 0 : 2) << run.err;
    if (host_reads && run.exit_code == 0) {
      // A version the tool takes must also produce a manifest that the host parses.
      const auto m = parse_manifest(read_text(out / "api/desktop/latest.json"), "linux-x86_64");
      EXPECT_TRUE(m.ok()) << m.error();
    }
  }
}

}  // namespace
}  // namespace talvex::update

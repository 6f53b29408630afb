// The WebView2 shell's decisions that need no webview: the message channel's texts, request
// routing and headers, the navigation rule, the webview's data folder and the window's place.
// Runs natively and, cross-built, under Wine.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "shell/webview2/channel.h"
#include "shell/webview2/rules.h"

namespace talvex::shell::webview2 {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// An envelope is a decimal id, one ASCII space, then the request kept verbatim, even when empty or
// starting with a space. Ids run from 1 to 2^53 − 1 with no leading zero, sign, prefix, other
// separator or non-ASCII digit.
TEST(Webview2Channel, EnvelopeSplitsIdAndRequest) {
  struct Case {
    std::string message;
    bool ok;
    std::uint64_t id;
    std::string request;
  } cases[] = {
      {"1 {\"cmd\":\"x\",\"args\":{}}", true, 1, "{\"cmd\":\"x\",\"args\":{}}"},
      {"42 {}", true, 42, "{}"},
      {"9007199254740991 {}", true, 9007199254740991ULL, "{}"},  // the page's largest exact id
      {"7 ", true, 7, ""},        // the bridge refuses the empty request, with an answer
      {"7  {}", true, 7, " {}"},  // only the first space separates
      {"3 a b", true, 3, "a b"},
      {"9007199254740992 {}", false, 0, ""},  // the page could not tell it from its neighbour
      {"99999999999999999999 {}", false, 0, ""},
      {"0 {}", false, 0, ""},
      {"01 {}", false, 0, ""},
      {"-1 {}", false, 0, ""},
      {"+1 {}", false, 0, ""},
      {"1{}", false, 0, ""},
      {" 1 {}", false, 0, ""},
      {"1\t{}", false, 0, ""},
      {"0x1 {}", false, 0, ""},
      {"\xEF\xBC\x91 {}", false, 0, ""},  // a full-width digit
      {"{\"cmd\":\"x\"}", false, 0, ""},
      {"1", false, 0, ""},
      {"", false, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    // A rejected message must give no envelope at all; its id and request are not checked.
    const auto envelope = parse_envelope(c.message);
    ASSERT_EQ(envelope.has_value(), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(envelope->id, c.id);
    EXPECT_EQ(envelope->request, c.request);
  }
}

// The second argument is read as a success flag, the value's JSON text and the error text; the
// value text is inserted as it is.
TEST(Webview2Channel, RepliesParseBackToTheirIdAndValue) {
  // The value keeps the host's member order: the page parses this text itself.
  EXPECT_EQ(reply_text(7, {true, R"({"tx_hash":"0x1","amount":"2","timestamp":3})", {}}),
            R"({"id":7,"ok":{"tx_hash":"0x1","amount":"2","timestamp":3}})");
  EXPECT_EQ(reply_text(9007199254740991ULL, {true, "null", {}}),
            R"({"id":9007199254740991,"ok":null})");

  // Each error text must survive escaping: quotes, backslashes, control characters including NUL,
  // non-ASCII UTF-8, markup and the two Unicode line separators.
  const std::string errors[] = {
      "Wallet not unlocked",
      "quote \" backslash \\ slash / end",
      "lines\nand\r\ttabs",
      std::string("control \x01\x1f and NUL ") + '\0' + " inside",
      "\xE5\xAF\x86\xE7\xA0\x81\xE9\x94\x99\xE8\xAF\xAF",  // 密码错误
      "</script><script>alert(1)</script>",
      "\xE2\x80\xA8 line separators \xE2\x80\xA9",
      "",
  };
  for (const std::string& error : errors) {
    SCOPED_TRACE(error);
    const std::string text = reply_text(12, {false, {}, error});
    const json parsed = json::parse(text);  // throws on a malformed reply
    // A failure reply has exactly the members id and err, with no ok.
    EXPECT_EQ(parsed.size(), 2u);
    EXPECT_EQ(parsed["id"], 12);
    EXPECT_EQ(parsed["err"], error);
    // The reply stays on one line: each newline inside the error is escaped.
    EXPECT_EQ(text.find('\n'), std::string::npos);
  }
}

// The payload text is embedded as JSON with its member order kept, while the name is escaped as a
// string.
TEST(Webview2Channel, EventsCarryNameAndPayload) {
  const std::string payload = R"({"id":3,"event":"Progress","chunkLength":4096})";
  EXPECT_EQ(
      event_text("updater://download", payload),
      R"({"event":"updater://download","payload":{"id":3,"event":"Progress","chunkLength":4096}})");
  const json odd = json::parse(event_text("a\"b\\c\x02", "[1,2]"));
  EXPECT_EQ(odd["event"], "a\"b\\c\x02");
  EXPECT_EQ(odd["payload"], json::parse("[1,2]"));
}

TEST(Webview2Rules, RequestsRouteToFilesSchemesOrNothing) {
  const std::vector<std::string> schemes = {"talvex-audio"};
  using K = Route::Kind;
  struct Case {
    const char* uri;
    K kind;
    const char* target;
  } cases[] = {
      {"app://localhost/", K::kAsset, "index.html"},
      {"app://localhost", K::kAsset, "index.html"},
      {"app://localhost/?x=1", K::kAsset, "index.html"},
      {"app://localhost/index.html", K::kAsset, "index.html"},
      {"app://localhost/assets/index-3f2a.js?v=1#top", K::kAsset, "assets/index-3f2a.js"},
      {"app://localhost//assets/a.css", K::kAsset, "assets/a.css"},
      {"APP://LOCALHOST/index.html", K::kAsset, "index.html"},
      {"app://localhost:8080/index.html", K::kRefused, ""},
      {"app://localhost.evil/index.html", K::kRefused, ""},
      {"app://user@localhost/index.html", K::kRefused, ""},
      {"app://other/index.html", K::kRefused, ""},
      {"app:/index.html", K::kRefused, ""},
      {"talvex-audio://localhost/E:/music/a.tvx", K::kScheme, "talvex-audio"},
      {"TALVEX-AUDIO://localhost/E:/music/a.tvx", K::kScheme, "talvex-audio"},
      {"talvex-audio:relative", K::kScheme, "talvex-audio"},
      {"talvex-audiox://localhost/a.tvx", K::kRefused, ""},
      {"talvex://localhost/a.tvx", K::kRefused, ""},
      {"https://example.com/index.html", K::kRefused, ""},
      {"file:///C:/Windows/win.ini", K::kRefused, ""},
      {"", K::kRefused, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uri);
    // The third argument is the file served for the bare origin.
    const Route route = route_request(c.uri, schemes, "index.html");
    EXPECT_EQ(route.kind, c.kind);
    EXPECT_EQ(route.target, c.target);
  }
}

// header_block joins "Name: value" pairs with CRLF and no trailing break; asset_headers drops an
// empty policy and always adds nosniff.
TEST(Webview2Rules, BuiltInFilesCarryTheLinuxHeaders) {
  EXPECT_EQ(header_block(asset_headers("text/javascript; charset=utf-8",
                                       "default-src 'none'; script-src app://localhost")),
            "Content-Type: text/javascript; charset=utf-8\r\n"
            "Content-Security-Policy: default-src 'none'; script-src app://localhost\r\n"
            "X-Content-Type-Options: nosniff");
  EXPECT_EQ(header_block(asset_headers("image/png", "")),
            "Content-Type: image/png\r\nX-Content-Type-Options: nosniff");
  // The audio handler's answer as it reaches the webview.
  EXPECT_EQ(header_block({{"Content-Type", "audio/mpeg"}, {"Access-Control-Allow-Origin", "*"}}),
            "Content-Type: audio/mpeg\r\nAccess-Control-Allow-Origin: *");
  // A line break or NUL in a header would start a header of its own: such a header is dropped.
  EXPECT_EQ(header_block({{"A", "1"},
                          {"B", "2\r\nSet-Cookie: x=1"},
                          {"C\nD", "3"},
                          {"E", std::string("4\0F: 5", 6)},
                          {"", "6"},
                          {"G", "7"}}),
            "A: 1\r\nG: 7");
  // No headers give an empty block.
  EXPECT_EQ(header_block({}), "");
}

// Only the exact app origin and exact about:blank are allowed, user or not; http and https go to
// the browser only when the user started them and are refused otherwise; another scheme, host or
// port, or about:blank with a fragment, is refused.
TEST(Webview2Rules, NavigationStaysOnTheAppOrigin) {
  using N = Navigation;
  struct Case {
    const char* uri;
    bool user;
    N decision;
  } cases[] = {
      {"app://localhost/index.html", false, N::kAllow},
      {"app://localhost/", true, N::kAllow},
      {"about:blank", false, N::kAllow},
      {"https://example.com/download", true, N::kOpenInBrowser},
      {"http://192.0.2.1:8080/x", true, N::kOpenInBrowser},
      {"HTTPS://EXAMPLE.COM/", true, N::kOpenInBrowser},
      {"https://example.com/download", false, N::kRefuse},  // script-driven: not even opened
      {"app://localhost:1/index.html", true, N::kRefuse},
      {"app://evil/index.html", true, N::kRefuse},
      {"talvex-audio://localhost/E:/a.tvx", true, N::kRefuse},
      {"file:///C:/Windows/win.ini", true, N::kRefuse},
      {"javascript:alert(1)", true, N::kRefuse},
      {"ms-settings:privacy", true, N::kRefuse},
      {"data:text/html,<p>x</p>", true, N::kRefuse},
      {"about:blank#x", true, N::kRefuse},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uri);
    EXPECT_EQ(decide_navigation(c.uri, c.user), c.decision);
  }
  // opens_in_browser needs http or https, in any case, followed by "://"; a missing slash, an
  // extra letter or https appearing later in the text is not enough.
  for (const char* uri : {"http://a/", "https://a/b?c#d", "Http://a"}) {
    EXPECT_TRUE(opens_in_browser(uri)) << uri;
  }
  for (const char* uri : {"http:/a", "https:a", "httpx://a", "file://a", "mailto:a@b", "", "//a",
                          "javascript:https://a"}) {
    EXPECT_FALSE(opens_in_browser(uri)) << uri;
  }
}

// The folder is base/id/WebView2. The id is refused when empty, a dot name, holding a separator,
// colon, wildcard, quote, angle bracket, pipe or control character, or ending in a dot or space;
// an empty or relative base is refused too.
TEST(Webview2Rules, UserDataFolderLivesUnderLocalAppData) {
  const fs::path base = fs::temp_directory_path() / "Local";
  EXPECT_EQ(user_data_folder(base, "com.talvex.treasury-terminal"),
            base / "com.talvex.treasury-terminal" / "WebView2");
  const std::string chinese = "\xE9\x92\xB1\xE5\x8C\x85";  // 钱包
  // The bytes go in through u8string, so they are read as UTF-8 and not in a local code page.
  EXPECT_EQ(user_data_folder(base, chinese),
            base / fs::path(std::u8string(chinese.begin(), chinese.end())) / "WebView2");
  for (const char* id : {"", ".", "..", "a/b", "a\\b", "C:", "a*", "a?", "a\"b", "a<b", "a>b",
                         "a|b", "a\tb", "name.", "name "}) {
    EXPECT_EQ(user_data_folder(base, id), std::nullopt) << "[" << id << "]";
  }
  EXPECT_EQ(user_data_folder("", "com.talvex.treasury-terminal"), std::nullopt);
  EXPECT_EQ(user_data_folder("relative", "com.talvex.treasury-terminal"), std::nullopt);
}

// Pixels are dips × dpi / 96: 740 at 120 dpi is exactly 925, and 1 at 144 dpi is 1.5, which must
// come out as 2.
TEST(Webview2Rules, WindowIsScaledAndCentredInTheWorkArea) {
  struct Scale {
    int dips;
    unsigned dpi;
    int pixels;
  } scales[] = {{1024, 96, 1024}, {1024, 144, 1536}, {740, 120, 925}, {1, 144, 2},
                {740, 168, 1295}, {800, 192, 1600},  {0, 144, 0}};
  for (const auto& s : scales) {
    EXPECT_EQ(scale_to_dpi(s.dips, s.dpi), s.pixels) << s.dips << " at " << s.dpi;
  }
  struct Case {
    Rect area;
    long width, height;
    Rect expected;
  } cases[] = {
      {{0, 0, 1920, 1040}, 1040, 779, {440, 130, 1480, 909}},
      {{0, 0, 1366, 728}, 1540, 1149, {0, 0, 1366, 728}},         // larger than the screen
      {{-1920, 0, 0, 1050}, 1040, 779, {-1480, 135, -440, 914}},  // a monitor left of the main
      {{1920, -200, 4480, 1240}, 2072, 1200, {2164, -80, 4236, 1120}},
  };
  for (const auto& c : cases) {
    // The window is centred with halves dropped: in a 1920 × 1040 area a 1040 × 779 window starts
    // at (1920 − 1040)/2 = 440 and (1040 − 779)/2 = 130.5 → 130; one larger than the area fills it
    // exactly, and offsets follow the area's origin, even when negative.
    const Rect r = centred_window(c.area, c.width, c.height);
    EXPECT_EQ(r.left, c.expected.left);
    EXPECT_EQ(r.top, c.expected.top);
    EXPECT_EQ(r.right, c.expected.right);
    EXPECT_EQ(r.bottom, c.expected.bottom);
  }
}

}  // namespace
}  // namespace talvex::shell::webview2

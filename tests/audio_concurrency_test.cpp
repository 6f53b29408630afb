// Many talvex-audio requests in flight while the active key keeps changing. Meant to run
// under ThreadSanitizer as well (-DTALVEX_SANITIZE=thread).
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "audio/audio.h"
#include "audio/container.h"
#include "testing/temp_home.h"

namespace talvex::audio {
namespace {

namespace fs = std::filesystem;

struct Answers {
  std::mutex m;
  std::condition_variable cv;
  std::vector<std::pair<int, SchemeResponse>> got;  // request index, answer
};

TEST(AudioConcurrency, EveryAnswerIsMadeUnderOneKey) {
  testing::TempHome home;
  const std::string key_a = "0x" + std::string(64, 'a');
  const std::string key_b = "0x" + std::string(64, 'b');
  // Audio as far as the handler looks (an ID3 tag), each under its own key.
  const std::string plain_a = "ID3" + std::string(64 * 1024, 'A');
  const std::string plain_b = "ID3" + std::string(48 * 1024, 'B');
  const std::string con_a = *seal_container(derive_audio_key(key_a), byte_span(plain_a));
  const std::string con_b = *seal_container(derive_audio_key(key_b), byte_span(plain_b));
  testing::write_text(home.path() / "a.tvx", con_a);
  testing::write_text(home.path() / "b.tvx", con_b);

  wallet::ActiveWalletState state;
  wallet::set_active_key(state, crypto::SecretText(key_a));
  const SchemeHandler handler = make_scheme_handler(state);

  std::atomic<bool> stop{false};
  std::thread switcher([&] {
    for (int i = 0; !stop.load(); ++i) wallet::set_active_key(state, crypto::SecretText(i % 2 ? key_a : key_b));
  });

  constexpr int kRequests = 200;
  auto answers = std::make_shared<Answers>();
  std::vector<std::thread> senders;
  for (int t = 0; t < 4; ++t) {
    senders.emplace_back([&, t] {
      for (int i = t; i < kRequests; i += 4) {
        const fs::path p = home.path() / (i % 2 ? "a.tvx" : "b.tvx");
        handler(testing::audio_uri(p) + "?n=" + std::to_string(i), [answers, i](SchemeResponse r) {
          std::lock_guard<std::mutex> lock(answers->m);
          answers->got.emplace_back(i, std::move(r));
          answers->cv.notify_all();
        });
      }
    });
  }
  for (auto& s : senders) s.join();
  {
    std::unique_lock<std::mutex> lock(answers->m);
    ASSERT_TRUE(answers->cv.wait_for(lock, std::chrono::seconds(60),
                                     [&] { return answers->got.size() >= kRequests; }));
  }
  stop = true;
  switcher.join();

  std::lock_guard<std::mutex> lock(answers->m);
  ASSERT_EQ(answers->got.size(), static_cast<std::size_t>(kRequests));
  std::vector<int> seen(kRequests, 0);
  int opened = 0;
  for (const auto& [i, r] : answers->got) {
    ++seen[i];
    // Under the key that made it the plain bytes come back, under the other a refusal (a
    // container that does not open is no audio); anything else means the key changed within
    // a request.
    const std::string& plain = i % 2 ? plain_a : plain_b;
    const bool refused =
        r.status == 500 && r.body == "Not an audio file, or protected under another key";
    ASSERT_TRUE((r.status == 200 && r.body == plain) || refused) << "request " << i;
    opened += r.status == 200;
  }
  for (int i = 0; i < kRequests; ++i) EXPECT_EQ(seen[i], 1) << "request " << i;
  // Requests made after a key change use the new key.
  wallet::set_active_key(state, crypto::SecretText(key_b));
  // Shared: the worker may still be inside set_value when get() returns.
  auto next = std::make_shared<std::promise<SchemeResponse>>();
  auto future = next->get_future();
  handler(testing::audio_uri(home.path() / "b.tvx"),
          [next](SchemeResponse r) { next->set_value(std::move(r)); });
  EXPECT_TRUE(future.get().body == plain_b);
  RecordProperty("opened", opened);
}

}  // namespace
}  // namespace talvex::audio

/*
 * Turns the page's four updater and process controls into calls on an update::Updater. A check
 * runs on a detached thread, keeps any update it finds in found_ under a fresh id and answers the
 * page with its version details and that id. An install looks that id up, lets only one install
 * run at a time through installing_, and sends download progress through hooks_.emit before it
 * answers. Every control and thread captures this, so the channel must outlive both the table and
 * any thread still running.
 */
#include "app/updater_channel.h"

#include <thread>
#include <utility>


namespace talvex::app {

namespace {

using Json = bridge::Json;

}  // namespace

UpdaterChannel::UpdaterChannel(update::Settings settings, Hooks hooks)
    : updater_(std::move(settings)), hooks_(std::move(hooks)) {}

bridge::UpdaterControls UpdaterChannel::controls() {
  bridge::UpdaterControls c;
  c.check = [this](Reply reply) { check(std::move(reply)); };
  c.download_and_install = [this](std::uint64_t id, Reply reply) { install(id, std::move(reply)); };
  c.restart = [this](Reply reply) {
    // Returns only on failure: otherwise this process is replaced by the program.
    const Result<void> restarted = updater_.restart();
    reply(bridge::answer_error(restarted.error()));
  };
  // The answer goes out before hooks_.exit runs, so the page gets its reply before the process
  // ends.
  c.exit = [this](int code, Reply reply) {
    reply(bridge::answer_value(nullptr));
    hooks_.exit(code);
  };
  return c;
}

void UpdaterChannel::check(Reply reply) {
  // The detached thread lets the caller return at once; reply is called once on each path: an
  // error, null when there is no update, or the object.
  std::thread([this, reply = std::move(reply)] {
    Result<std::optional<update::Update>> found = updater_.check();
    if (!found) return reply(bridge::answer_error(found.error()));
    if (!found.value()) return reply(bridge::answer_value(nullptr));
    update::Update update = std::move(*found.value());
    Json answer = {{"version", update.version},
                   {"currentVersion", update.current_version},
                   {"date", update.pub_date ? Json(*update.pub_date) : Json(nullptr)},
                   {"body", update.notes ? Json(*update.notes) : Json(nullptr)}};
    {
      // The page holds only the id: the URL and signature stay here, so what gets installed
      // is exactly what this host's check read from the feed.
      std::lock_guard lock(mutex_);
      const std::uint64_t id = next_id_++;
      found_.emplace(id, std::move(update));
      while (found_.size() > kKeptUpdates) found_.erase(found_.begin());
      answer["id"] = id;
    }
    reply(bridge::answer_value(answer));
  }).detach();
}

void UpdaterChannel::install(std::uint64_t id, Reply reply) {
  std::optional<update::Update> update;
  {
    std::lock_guard lock(mutex_);
    // The update is copied under the lock, so a later check that evicts the entry cannot affect
    // this install.
    if (auto it = found_.find(id); it != found_.end()) update = it->second;
  }
  if (!update) return reply(bridge::answer_error("no update found by a check has the id " + std::to_string(id)));
  // exchange answers the previous value, so a second install while one runs is refused; the flag
  // clears once download_and_install returns, whether it succeeded or failed.
  if (installing_.exchange(true)) return reply(bridge::answer_error("an update is already being installed"));

  std::thread([this, id, update = std::move(*update), reply = std::move(reply)] {
    // Each event carries the install's id, so the page can tell which install it belongs to.
    auto emit = [this, id](const char* event, Json fields) {
      fields["id"] = id;
      fields["event"] = event;
      hooks_.emit(kDownloadEvent, fields.dump());
    };
    const Result<void> done = updater_.download_and_install(
        update, [&](const update::DownloadEvent& e) {
          switch (e.kind) {
            case update::DownloadEvent::Kind::kStarted:
              emit("Started", {{"contentLength", e.content_length ? Json(*e.content_length)
                                                                  : Json(nullptr)}});
              break;
            case update::DownloadEvent::Kind::kProgress:
              emit("Progress", {{"chunkLength", e.chunk_length}});
              break;
            case update::DownloadEvent::Kind::kFinished:
              emit("Finished", Json::object());
              break;
          }
        });
    installing_ = false;
    // Events and the answer are delivered on the main loop in the order they were sent.
    reply(done ? bridge::answer_value(nullptr) : bridge::answer_error(done.error()));
  }).detach();
}

}  // namespace talvex::app

// The bodies of the updater and process controls the command table offers the page. Checks and
// installs run on worker threads and answer later; download progress reaches the page as host
// events.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "bridge/bridge.h"
#include "update/updater.h"

namespace talvex::app {

// The host event that carries download progress: {"id", "event": "Started" | "Progress" |
// "Finished", "contentLength": n | null (Started), "chunkLength": n (Progress)}.
inline constexpr const char* kDownloadEvent = "updater://download";

class UpdaterChannel {
 public:
  struct Hooks {
    // Delivers a host event to the page (shell::emit_event in the app).
    std::function<void(std::string name, std::string json)> emit;
    // Ends the process with a status (shell::quit in the app).
    std::function<void(int code)> exit;
  };

  UpdaterChannel(update::Settings settings, Hooks hooks);

  // The four controls, bound to this channel (which must outlive the table).
  bridge::UpdaterControls controls();

  // How many found updates the channel keeps for a later install (the most recent ones).
  static constexpr std::size_t kKeptUpdates = 8;

 private:
  void check(Reply reply);
  void install(std::uint64_t id, Reply reply);

  update::Updater updater_;
  Hooks hooks_;
  std::mutex mutex_;  // guards found_ and next_id_
  std::map<std::uint64_t, update::Update> found_;
  std::uint64_t next_id_ = 1;
  std::atomic<bool> installing_{false};
};

}  // namespace talvex::app

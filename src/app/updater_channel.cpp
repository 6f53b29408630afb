#include "app/updater_channel.h"

#include <thread>
#include <utility>

#include <nlohmann/json.hpp>

namespace talvex::app {

namespace {

using Json = nlohmann::json;

shell::MessageAnswer ok(const Json& value) {
  // Invalid UTF-8 from a feed is replaced, never thrown on.
  return shell::MessageAnswer{true, value.dump(-1, ' ', false, Json::error_handler_t::replace), {}};
}

shell::MessageAnswer fail(std::string message) {
  return shell::MessageAnswer{false, {}, std::move(message)};
}

}  // namespace

UpdaterChannel::UpdaterChannel(update::Settings settings, Hooks hooks)
    : updater_(std::move(settings)), hooks_(std::move(hooks)) {}

bool UpdaterChannel::handle(const std::string& request_json, const shell::Reply& reply) {
  const Json request = Json::parse(request_json, nullptr, /*allow_exceptions=*/false);
  if (!request.is_object()) return false;
  const auto cmd_it = request.find("cmd");
  if (cmd_it == request.end() || !cmd_it->is_string()) return false;
  const std::string cmd = cmd_it->get<std::string>();
  const auto args_it = request.find("args");
  const Json args = args_it != request.end() && args_it->is_object() ? *args_it : Json::object();

  if (cmd == "updater_check") {
    check(reply);
    return true;
  }
  if (cmd == "updater_download_and_install") {
    const auto id = args.find("id");
    if (id == args.end() || !id->is_number_unsigned()) {
      reply(fail("invalid args `id` for command `updater_download_and_install`: "
                 "expected the id of a found update"));
      return true;
    }
    install(id->get<std::uint64_t>(), reply);
    return true;
  }
  if (cmd == "process_restart") {
    // Returns only on failure: otherwise this process is replaced by the program.
    const Result<void> restarted = updater_.restart();
    reply(fail(restarted.error()));
    return true;
  }
  if (cmd == "process_exit") {
    int code = 0;
    if (const auto c = args.find("code"); c != args.end() && c->is_number_integer()) {
      code = c->get<int>();
    }
    reply(ok(nullptr));
    hooks_.exit(code);
    return true;
  }
  return false;
}

void UpdaterChannel::check(shell::Reply reply) {
  std::thread([this, reply = std::move(reply)] {
    Result<std::optional<update::Update>> found = updater_.check();
    if (!found) return reply(fail(found.error()));
    if (!found.value()) return reply(ok(nullptr));
    update::Update update = std::move(*found.value());
    Json answer = {{"version", update.version},
                   {"currentVersion", update.current_version},
                   {"date", update.pub_date ? Json(*update.pub_date) : Json(nullptr)},
                   {"body", update.notes ? Json(*update.notes) : Json(nullptr)},
                   {"installable", update.installable}};
    {
      // The page holds only the id: the URL and signature stay here, so what gets installed
      // is exactly what this host's check read from the feed.
      std::lock_guard lock(mutex_);
      const std::uint64_t id = next_id_++;
      found_.emplace(id, std::move(update));
      while (found_.size() > kKeptUpdates) found_.erase(found_.begin());
      answer["id"] = id;
    }
    reply(ok(answer));
  }).detach();
}

void UpdaterChannel::install(std::uint64_t id, shell::Reply reply) {
  std::optional<update::Update> update;
  {
    std::lock_guard lock(mutex_);
    if (auto it = found_.find(id); it != found_.end()) update = it->second;
  }
  if (!update) return reply(fail("no update found by a check has the id " + std::to_string(id)));
  if (installing_.exchange(true)) return reply(fail("an update is already being installed"));

  std::thread([this, id, update = std::move(*update), reply = std::move(reply)] {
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
    reply(done ? ok(nullptr) : fail(done.error()));
  }).detach();
}

}  // namespace talvex::app

#include "app/host.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "app/icons.h"
#include "app/updater_channel.h"
#include "audio/audio.h"
#include "bridge/bridge.h"
#include "history/history.h"
#include "platform/os.h"
#include "talvex_config.h"
#include "wallet/wallet.h"

namespace talvex::app {

namespace {

int fatal(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  return 1;
}

}  // namespace

int run(const Options& options) {
  // 1. The transaction cache: data directory, cache.db and its table, then closed again.
  if (auto init = history::initialize_at_startup(); !init) return fatal(init.error());

  // 2-3. The updater (the build's feed endpoints and key) and the process controls: four
  // commands of the command table, beside the eight host commands.
  update::Settings updater_settings;
  updater_settings.endpoints.assign(config::kUpdateEndpoints.begin(),
                                    config::kUpdateEndpoints.end());
  updater_settings.public_key = std::string(config::kUpdatePublicKey);
  updater_settings.current_version = std::string(config::kVersion);
  updater_settings.system_package = options.system_package;
  static UpdaterChannel updater_channel(std::move(updater_settings),
                                        UpdaterChannel::Hooks{shell::emit_event, shell::quit});

  // 4. The one shared state, empty in every run.
  static wallet::ActiveWalletState state;

  // 5-6. The protected-audio scheme and the command table.
  static const bridge::CommandTable commands =
      bridge::host_commands(state, updater_channel.controls());

  shell::Config config;
  config.app_name = "talvex";
  config.identifier = std::string(config::kIdentifier);
  config.title = std::string(config::kWindowTitle);
  config.width = config::kWindowWidth;
  config.height = config::kWindowHeight;
  // Windows builds carry the icon as the program's resource, and link no PNG images.
  if constexpr (platform::kWindowIconFromImages) config.icons = window_icons();
  config.content_security_policy = std::string(config::kContentSecurityPolicy);
  config.find_asset = find_ui_asset;
  config.schemes.emplace("talvex-audio", audio::make_scheme_handler(state));
  config.on_message = [first = options.on_first_message](const std::string& request,
                                                         shell::Reply reply) mutable {
    if (first) std::exchange(first, nullptr)();
    commands.handle(request, std::move(reply));
  };
  config.automation = options.automation;

  // 7. The window and its event loop.
  return shell::run(config);
}

}  // namespace talvex::app

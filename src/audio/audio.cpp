// Placeholder until protected audio lands.
#include "audio/audio.h"

namespace talvex::audio {

// Every call fails with the same message, whatever the state or paths.
Result<std::string> encrypt_audio(wallet::ActiveWalletState&, const std::string&,
                                  const std::string&) {
  return err("audio protection not available in this build");
}

SchemeHandler make_scheme_handler(wallet::ActiveWalletState&) {
  // The URI is ignored; each request gets status 500 with that message as body.
  return [](const std::string&, SchemeResponder respond) {
    SchemeResponse r;
    r.status = 500;
    r.body = "audio protection not available in this build";
    respond(std::move(r));
  };
}

}  // namespace talvex::audio

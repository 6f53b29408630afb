#include <mutex>

#include "audio/audio.h"
#include "audio/container.h"
#include "audio/scheme.h"
#include "crypto/crypto.h"
#include "platform/platform.h"

namespace talvex::audio {

Result<std::string> encrypt_audio(wallet::ActiveWalletState& state, const std::string& input_path,
                                  const std::string& output_path) {
  // Held to the end: the key must not change between reading it and writing the container.
  std::lock_guard<std::mutex> lock(state.mutex);
  if (!state.key) return err("Wallet not unlocked");

  Result<std::string> plain = platform::read_file(platform::path_from_utf8(input_path));
  if (!plain) return err(plain.error());

  AudioKey key = derive_audio_key(*state.key);
  std::optional<std::string> container = seal_container(key, byte_span(plain.value()));
  crypto::wipe(key.data(), key.size());
  if (!container) return err("Audio encryption failed: Error");
  plain.value() = std::string();  // the input is no longer needed while the output is written

  // Through a temporary file and a rename: a failed write, or an output path equal to the
  // input path, never destroys what was at the output path before.
  if (auto written = platform::atomic_replace(platform::path_from_utf8(output_path), *container);
      !written) {
    return err(written.error());
  }
  return std::string("Audio encrypted successfully");
}

}  // namespace talvex::audio

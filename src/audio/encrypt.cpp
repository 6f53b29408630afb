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

  // The wallet's own files are never the output, whatever path leads there: a container
  // written over the vault or the protection key would lose the wallet for good.
  const std::filesystem::path output = platform::path_from_utf8(output_path);
  if (platform::is_in_secret_folder(output)) {
    return err("Refusing to write the audio output into the wallet's own folder: " + output_path);
  }

  // Read with room around it, so the container is sealed in the same buffer.
  platform::UserFile input =
      platform::read_user_file(platform::path_from_utf8(input_path), kMaxAudioFileSize, kNonceLen,
                               kTagLen);
  if (!input.ok) return err(input.error);

  AudioKey key = derive_audio_key(state.key->view());
  const bool sealed = seal_container_in_place(key, input.bytes);
  crypto::wipe(key.data(), key.size());
  if (!sealed) return err("Audio encryption failed: Error");

  // Through a temporary file and a rename: a failed write, or an output path equal to the
  // input path, never destroys what was at the output path before.
  if (auto written = platform::atomic_replace(output, input.bytes); !written) {
    return err(written.error());
  }
  return std::string("Audio encrypted successfully");
}

}  // namespace talvex::audio

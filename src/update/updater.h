// The host's updater: reads the signed update feed, downloads a release with progress events,
// verifies its minisign signature and installs it. The webview bridge exposes these calls to
// the page; every call here is blocking and meant for a background thread. An Updater holds no
// mutable state, so one instance may serve several threads at once.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "update/manifest.h"

namespace talvex::update {

struct Settings {
  std::vector<std::string> endpoints;  // manifest URLs, tried in this order
  std::string public_key;              // Base64 text of the minisign public-key file
  std::string current_version;         // the running program's version
  std::string platform = std::string(kPlatformKey);
  // The program that an install replaces and a restart starts. Empty: the running program.
  std::filesystem::path program_path;
  // A manifest request that has not completed in this time moves on to the next endpoint.
  std::chrono::milliseconds manifest_timeout{3500};
  std::chrono::milliseconds connect_timeout{3500};
  // A download that receives nothing for this long fails.
  std::chrono::seconds stall_timeout{30};
  // A download that has not completed in this time fails, however it trickles: one install
  // runs at a time, so a download kept alive byte by byte would block every later one.
  std::chrono::milliseconds download_timeout{std::chrono::minutes(30)};
  std::size_t max_manifest_size = 1u << 20;
  std::size_t max_artifact_size = std::size_t{512} << 20;
};

// A newer release found by check().
struct Update {
  std::string version;  // the manifest's semantic version without a leading "v"
  std::string current_version;
  std::optional<std::string> notes;  // none when the manifest has none
  std::optional<std::string> pub_date;
  std::string url;        // the artifact for this platform
  std::string signature;  // Base64 text of its .minisig file
  std::string endpoint;   // the feed endpoint that answered
};

struct DownloadEvent {
  enum class Kind { kStarted, kProgress, kFinished };
  Kind kind = Kind::kStarted;
  std::optional<std::uint64_t> content_length;  // kStarted: the total, when the server gives it
  std::size_t chunk_length = 0;                 // kProgress: bytes in this chunk
};
using DownloadListener = std::function<void(const DownloadEvent&)>;

// An artifact whose signature verified against the configured key, with the release version
// its trusted comment carries. Only Updater::verify makes one, so install() cannot be handed
// unverified bytes.
class VerifiedArtifact {
 public:
  const std::string& version() const { return version_; }
  const std::string& bytes() const { return bytes_; }

 private:
  friend class Updater;
  VerifiedArtifact(std::string version, std::string bytes)
      : version_(std::move(version)), bytes_(std::move(bytes)) {}
  std::string version_;
  std::string bytes_;
};

class Updater {
 public:
  explicit Updater(Settings settings);

  // Reads the first endpoint that answers a valid manifest: nothing when its release is not
  // newer than the running version, the release otherwise. An endpoint that fails in any way
  // (network, status, timeout, invalid manifest) moves on to the next; when all fail the error
  // names each endpoint's failure.
  Result<std::optional<Update>> check() const;

  // Downloads the release's artifact: kStarted once the response headers are in, kProgress per
  // received chunk, kFinished when complete. Fails on a non-success status, a stall or an
  // artifact over the size limit. The bytes are not yet verified.
  Result<std::string> download(const Update& update, const DownloadListener& listener) const;

  // Verifies the signature (key id, file, trusted comment) against the configured key, then
  // that the trusted comment's "version:" equals the release's version and is newer than the
  // running one, so an old signed artifact cannot be replayed as an update.
  Result<VerifiedArtifact> verify(const Update& update, std::string artifact) const;

  // Linux: atomically replaces the program file with the artifact (mode 0755); fails when its
  // folder is not writable (for example a system package). Windows: starts the installer in
  // passive mode and ends this process, so it returns only on failure.
  Result<void> install(const VerifiedArtifact& artifact) const;

  // download(), verify(), install() in order; stops at the first failure.
  Result<void> download_and_install(const Update& update, const DownloadListener& listener) const;

  // Ends this process and starts the program again (after an install: the new version), with
  // the same arguments. Returns only on failure.
  Result<void> restart() const;


 private:
  Settings settings_;
};

// The release version that a trusted comment carries: the comment begins with "version:" and
// the version runs to the first white space ("version:1.5.0 timestamp:... file:...").
std::optional<std::string> signed_version(std::string_view trusted_comment);

// The platform that a trusted comment names with a "platform:" field (any field after the
// version, "version:1.5.0 platform:linux-x86_64 file:..."); nothing when it names none.
std::optional<std::string> signed_platform(std::string_view trusted_comment);

}  // namespace talvex::update

/*
 * Runs the update steps around one Settings value. check asks each feed endpoint in turn for a
 * manifest and reports a newer release, and download fetches the artifact. verify checks the
 * artifact's minisign signature and the version and platform written in the signed comment, and
 * install writes the artifact over the program. download_and_install chains the last three and
 * stops at the first error; restart then starts the program anew. Every step returns an error
 * text, and in this file a VerifiedArtifact is built only by verify.
 */
#include "update/updater.h"

#include "crypto/crypto.h"

#include "update/http.h"
#include "update/minisign.h"
#include "update/program.h"
#include "update/version.h"

namespace talvex::update {

Updater::Updater(Settings settings) : settings_(std::move(settings)) {}

// The comment must begin with "version:", and the value runs to the first space or tab.
// "version:1.4.0 platform:x" passes "1.4.0" to parse_release_version, while a comment with the
// field anywhere else yields nothing.
std::optional<std::string> signed_version(std::string_view comment) {
  constexpr std::string_view kPrefix = "version:";
  if (comment.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
  comment.remove_prefix(kPrefix.size());
  const std::size_t end = comment.find_first_of(" \t");
  return parse_release_version(comment.substr(0, end));
}

// Scans the space- or tab-separated fields anywhere in the comment for the first non-empty
// "platform:" value. Empty fields from doubled separators are skipped, and a bare "platform:" does
// not count.
std::optional<std::string> signed_platform(std::string_view comment) {
  constexpr std::string_view kField = "platform:";
  while (!comment.empty()) {
    const std::size_t end = comment.find_first_of(" \t");
    const std::string_view field = comment.substr(0, end);
    if (field.substr(0, kField.size()) == kField && field.size() > kField.size()) {
      return std::string(field.substr(kField.size()));
    }
    if (end == std::string_view::npos) break;
    comment.remove_prefix(end + 1);
  }
  return std::nullopt;
}

Result<std::optional<Update>> Updater::check() const {
  // An installer started by the last install has done its work by the time the program checks
  // again (it started this program).
  detail::remove_finished_installers();
  if (settings_.endpoints.empty()) return err("update check failed: no feed endpoints configured");
  // The manifest fetch asks for JSON and is bounded by the manifest timeout and size limit;
  // stall_timeout stays 0 here.
  detail::GetOptions get;
  get.connect_timeout = settings_.connect_timeout;
  get.total_timeout = settings_.manifest_timeout;
  get.max_size = settings_.max_manifest_size;
  get.accept = "application/json";

  std::string failures;
  // Endpoints are tried in order until one gives a parsable manifest. An unreachable or malformed
  // feed only adds to failures, as "a: <error>; b: <error>".
  for (const std::string& endpoint : settings_.endpoints) {
    auto body = detail::http_get(endpoint, get);
    Result<Manifest> manifest = body ? parse_manifest(body.value(), settings_.platform)
                                     : Result<Manifest>(err(body.error()));
    if (!manifest) {
      failures += (failures.empty() ? "" : "; ") + endpoint + ": " + manifest.error();
      continue;
    }
    Manifest& m = manifest.value();
    // The first valid manifest decides. A version equal to or older than the current one means no
    // update, and later endpoints are not asked.
    if (compare_release_versions(m.version, settings_.current_version) <= 0) {
      return std::optional<Update>();
    }
    Update u;
    u.version = std::move(m.version);
    u.current_version = settings_.current_version;
    u.notes = std::move(m.notes);
    u.pub_date = std::move(m.pub_date);
    u.url = std::move(m.url);
    u.signature = std::move(m.signature);
    u.endpoint = endpoint;
    return std::optional<Update>(std::move(u));
  }
  // Reached only when every endpoint failed; endpoints is non-empty here, so failures holds at
  // least one entry.
  return err("update check failed: " + failures);
}

Result<std::string> Updater::download(const Update& update,
                                      const DownloadListener& listener) const {
  // Unlike the manifest fetch, the download also has a stall limit and reports progress through
  // listener, which http_get gets as a pointer for the length of this call.
  detail::GetOptions get;
  get.connect_timeout = settings_.connect_timeout;
  get.stall_timeout = settings_.stall_timeout;
  get.total_timeout = settings_.download_timeout;
  get.max_size = settings_.max_artifact_size;
  get.listener = &listener;
  auto body = detail::http_get(update.url, get);
  if (!body) return err("update download failed: " + body.error());
  return body;
}

Result<VerifiedArtifact> Updater::verify(const Update& update, std::string artifact) const {
  // The key is parsed from settings on every call, so a bad configured key shows up here as the
  // parser's error text.
  auto key = parse_public_key(settings_.public_key);
  if (!key) return err(key.error());
  auto sig = parse_signature(update.signature);
  if (!sig) return err(sig.error());
  if (auto ok = talvex::update::verify(key.value(), sig.value(), crypto::as_bytes(artifact)); !ok)
    return err(ok.error());

  // Only now is the trusted comment known to be ours.
  const auto version = signed_version(sig.value().trusted_comment);
  if (!version) return err("update refused: the signed release carries no version");
  // Both sides go through parse_release_version, so they are compared in the same form; an offered
  // version that does not parse counts as a mismatch.
  const auto offered = parse_release_version(update.version);
  if (!offered || *version != *offered) {
    return err("update refused: the signed release is version " + *version + ", the feed offers " +
               update.version);
  }
  // Every artifact of a release is signed with the same key: the platform in the comment keeps
  // another platform's file (an installer, say) from being installed over this program.
  const auto platform = signed_platform(sig.value().trusted_comment);
  if (!platform) return err("update refused: the signed release names no platform");
  // Must equal settings_.platform exactly, the same key that check used to pick the manifest
  // entry.
  if (*platform != settings_.platform) {
    return err("update refused: the signed release is for " + *platform + ", this program is " +
               settings_.platform);
  }
  // Compared with the signed version rather than the feed's, so a correctly signed but older or
  // equal release is refused even if the feed names it.
  if (compare_release_versions(*version, settings_.current_version) <= 0) {
    return err("update refused: the signed release " + *version + " is not newer than " +
               settings_.current_version);
  }
  return VerifiedArtifact(*version, std::move(artifact));
}

Result<void> Updater::install(const VerifiedArtifact& artifact) const {
  // An empty program_path means the file this process was started from; restart resolves its path
  // the same way.
  std::filesystem::path program = settings_.program_path;
  if (program.empty()) {
    auto running = detail::running_program();
    if (!running) return err(running.error());
    program = running.value();
  }
  return detail::install_artifact(artifact.bytes(), artifact.version(), program);
}

Result<void> Updater::download_and_install(const Update& update,
                                           const DownloadListener& listener) const {
  // Each step's error text is passed on unchanged, and install runs only after verify succeeds.
  auto bytes = download(update, listener);
  if (!bytes) return err(bytes.error());
  auto verified = verify(update, std::move(bytes.value()));
  if (!verified) return err(verified.error());
  return install(verified.value());
}

// Picks the path the same way as install, so after an install it starts the file that was written.
Result<void> Updater::restart() const {
  std::filesystem::path program = settings_.program_path;
  if (program.empty()) {
    auto running = detail::running_program();
    if (!running) return err(running.error());
    program = running.value();
  }
  return detail::restart_program(program);
}

}  // namespace talvex::update

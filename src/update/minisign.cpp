/*
 * Parses minisign public-key and signature texts into fixed-size structs and verifies file bytes
 * against them. Both parsers decode strict Base64 and split the result into "\n"-ended lines with
 * take_line. They check each comment line with is_comment_line and each data line for its exact
 * length. Then they decode the data line again and copy the algorithm tag, key id and key or
 * signature bytes out at offsets 2 and 10. parse_signature is parse_signature_file behind one more
 * layer of Base64, and verify uses the hashing and Ed25519 calls from crypto.h.
 */
#include "update/minisign.h"

#include "crypto/crypto.h"

#include <cstring>
#include <memory>
#include <optional>

namespace talvex::update {

namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";
// A comment line longer than this is not something our tools or minisign write.
constexpr std::size_t kMaxCommentLine = 1024;
// 152 Base64 characters decode to 114 bytes, the size of a key file whose comment carries the full
// 16-digit key id.
constexpr std::size_t kPublicKeyBase64Len = 152;
constexpr std::size_t kKeyLineLen = 56;         // Base64 of 2 + 8 + 32 bytes
constexpr std::size_t kSignatureLineLen = 100;  // Base64 of 2 + 8 + 64 bytes
constexpr std::size_t kGlobalLineLen = 88;      // Base64 of 64 bytes

// Gives the index in the standard Base64 alphabet, or -1 for anything else. That includes '=',
// which is how stray padding and white space get refused.
int base64_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Splits off one line ended by "\n"; nothing when no line end is left.
std::optional<std::string_view> take_line(std::string_view& text) {
  // If the text has no final "\n", its last piece stays in text and nothing is returned; callers
  // treat that as a missing line.
  const std::size_t nl = text.find('\n');
  if (nl == std::string_view::npos) return std::nullopt;
  std::string_view line = text.substr(0, nl);
  text.remove_prefix(nl + 1);
  return line;
}

// A comment line must start with the prefix and contain no carriage return or NUL, so a CRLF file
// is refused instead of carrying a '\r' into the trusted comment.
bool is_comment_line(std::string_view line, std::string_view prefix) {
  return line.size() <= kMaxCommentLine && line.substr(0, prefix.size()) == prefix &&
         line.find('\r') == std::string_view::npos && line.find('\0') == std::string_view::npos;
}

}  // namespace

std::optional<std::string> base64_decode(std::string_view text) {
  // Only whole four-character groups are accepted; an empty text decodes to an empty string.
  if (text.size() % 4 != 0) return std::nullopt;
  // Padding is counted only at the very end and only within the last group. An '=' anywhere else
  // maps to -1 and fails the decode.
  std::size_t pad = 0;
  if (!text.empty() && text.back() == '=')
    pad = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    int v[4];
    for (int j = 0; j < 4; ++j) {
      // Padded positions count as zero so the 24-bit group can still be assembled; for example,
      // "QQ==" gives the values 16, 16, 0, 0.
      const bool padded = last && j >= 4 - static_cast<int>(pad);
      v[j] = padded ? 0 : base64_value(text[i + j]);
      if (v[j] < 0) return std::nullopt;
    }
    // Four 6-bit values make 24 bits, which are emitted as up to three bytes from high to low.
    // "QQ==" gives n = 0x410000 and one byte, 0x41.
    const std::uint32_t n =
        (static_cast<std::uint32_t>(v[0]) << 18) | (static_cast<std::uint32_t>(v[1]) << 12) |
        (static_cast<std::uint32_t>(v[2]) << 6) | static_cast<std::uint32_t>(v[3]);
    out.push_back(static_cast<char>(n >> 16));
    // Two '=' keep one byte of the last group and one '=' keeps two. "QR==" also yields 0x41 here,
    // but its n = 0x411000 has nonzero low bits, so the check below refuses it.
    if (!(last && pad == 2)) out.push_back(static_cast<char>((n >> 8) & 0xff));
    if (!(last && pad >= 1)) out.push_back(static_cast<char>(n & 0xff));
    // Bits below the last kept byte must be zero, so each byte string has one encoding.
    if (last && pad == 2 && (n & 0xffff) != 0) return std::nullopt;
    if (last && pad == 1 && (n & 0xff) != 0) return std::nullopt;
  }
  return out;
}

std::string key_id_text(const KeyId& id) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string s;
  // Bytes are emitted from last to first: the id bytes 34 12 00 00 00 00 00 00 give
  // "0000000000001234".
  for (std::size_t i = id.size(); i-- > 0;) {
    s.push_back(kHex[id[i] >> 4]);
    s.push_back(kHex[id[i] & 0xf]);
  }
  return s;
}

Result<PublicKey> parse_public_key(std::string_view base64_text) {
  // minisign writes the key id in the comment without leading zeros, so the file can be a few
  // bytes shorter than 114; the line checks below are exact.
  if (base64_text.size() > kPublicKeyBase64Len || base64_text.size() + 12 < kPublicKeyBase64Len) {
    return err("update public key: expected " + std::to_string(kPublicKeyBase64Len) +
               " Base64 characters, got " + std::to_string(base64_text.size()));
  }
  const auto file = base64_decode(base64_text);
  if (!file) return err("update public key: not valid Base64");
  std::string_view rest = *file;
  const auto comment = take_line(rest);
  const auto key_line = take_line(rest);
  // Exactly two "\n"-ended lines are allowed; any further byte, even one more line break, leaves
  // rest non-empty and is refused.
  if (!comment || !key_line || !rest.empty()) {
    return err("update public key: expected two lines, each ended by a line break");
  }
  if (!is_comment_line(*comment, kUntrustedPrefix)) {
    return err("update public key: the first line is not an untrusted comment");
  }
  // 56 characters must decode to 42 bytes: the two-byte tag, the 8-byte key id and the 32-byte
  // Ed25519 key, copied out at offsets 2 and 10 below.
  if (key_line->size() != kKeyLineLen) return err("update public key: bad key line length");
  const auto raw = base64_decode(*key_line);
  if (!raw || raw->size() != 42) return err("update public key: bad key line");
  // A key must carry the "Ed" tag; the prehashed "ED" tag is accepted only on signatures.
  if (raw->compare(0, 2, "Ed") != 0) return err("update public key: unsupported algorithm");
  PublicKey key;
  std::memcpy(key.key_id.data(), raw->data() + 2, 8);
  std::memcpy(key.key.data(), raw->data() + 10, 32);
  // The comment names the key id; a mismatch means the two lines were put together wrongly.
  const std::string id = key_id_text(key.key_id);
  // short_id drops leading zeros but keeps at least one digit: "0000000000001234" gives "1234",
  // and an all-zero id gives "0".
  std::string short_id = id.substr(std::min(id.find_first_not_of('0'), id.size() - 1));
  // The comment may end with all 16 digits, or with the short form preceded by a space. So "...key
  // 1234" matches, while "...key 91234" does not.
  const bool ends_with_id =
      (comment->size() >= id.size() && comment->substr(comment->size() - id.size()) == id) ||
      (comment->size() > short_id.size() &&
       comment->substr(comment->size() - short_id.size()) == short_id &&
       (*comment)[comment->size() - short_id.size() - 1] == ' ');
  if (!ends_with_id) {
    return err("update public key: the comment does not end with the key id " + id);
  }
  return key;
}

// Up to four lines are taken before any of them is checked, so any file with too few lines fails
// with the same message.
Result<Signature> parse_signature_file(std::string_view text) {
  std::string_view rest = text;
  const auto untrusted = take_line(rest);
  const auto sig_line = take_line(rest);
  const auto trusted = take_line(rest);
  // minisign ends the file with a line break; accept its absence, nothing else after.
  std::optional<std::string_view> global = take_line(rest);
  // A last line without "\n" is taken as the global signature. A fifth line would leave rest
  // non-empty and be refused below.
  if (!global && !rest.empty()) {
    global = rest;
    rest = {};
  }
  if (!untrusted || !sig_line || !trusted || !global || !rest.empty()) {
    return err("update signature: expected four lines");
  }
  if (!is_comment_line(*untrusted, kUntrustedPrefix)) {
    return err("update signature: the first line is not an untrusted comment");
  }
  if (!is_comment_line(*trusted, kTrustedPrefix)) {
    return err("update signature: the third line is not a trusted comment");
  }
  // 100 characters must decode to 74 bytes (tag, key id and 64-byte signature), and 88 characters
  // to the 64-byte global signature. The decoded-size checks below refuse padding that makes
  // either one shorter.
  if (sig_line->size() != kSignatureLineLen) {
    return err("update signature: bad signature line length");
  }
  if (global->size() != kGlobalLineLen) {
    return err("update signature: bad global signature length");
  }
  const auto raw = base64_decode(*sig_line);
  const auto raw_global = base64_decode(*global);
  if (!raw || raw->size() != 74 || !raw_global || raw_global->size() != 64) {
    return err("update signature: not valid Base64");
  }
  Signature sig;
  // The tag decides how verify treats the file: "ED" hashes it first and "Ed" uses it directly.
  // Any other tag is refused here, before verify runs.
  if (raw->compare(0, 2, "ED") == 0) {
    sig.algorithm = SignatureAlgorithm::kPrehashed;
  } else if (raw->compare(0, 2, "Ed") == 0) {
    sig.algorithm = SignatureAlgorithm::kLegacy;
  } else {
    return err("update signature: unsupported algorithm");
  }
  std::memcpy(sig.key_id.data(), raw->data() + 2, 8);
  std::memcpy(sig.signature.data(), raw->data() + 10, 64);
  // Only the text after the prefix is kept, and verify appends exactly this text to the signature
  // bytes.
  sig.trusted_comment = std::string(trusted->substr(kTrustedPrefix.size()));
  std::memcpy(sig.global_signature.data(), raw_global->data(), 64);
  return sig;
}

Result<Signature> parse_signature(std::string_view base64_text) {
  const auto file = base64_decode(base64_text);
  if (!file) return err("update signature: not valid Base64");
  return parse_signature_file(*file);
}

Result<void> verify(const PublicKey& key, const Signature& sig,
                    std::span<const std::uint8_t> file) {
  // A key id mismatch is reported before any cryptographic work, with both ids in minisign's
  // printed form.
  if (sig.key_id != key.key_id) {
    return err("update signature: made with key " + key_id_text(sig.key_id) + ", expected " +
               key_id_text(key.key_id));
  }
  bool file_ok = false;
  if (sig.algorithm == SignatureAlgorithm::kPrehashed) {
    // For the prehashed form, the 64-byte digest is the signed message. If the hash is
    // unavailable, verification fails instead of falling back to the legacy form.
    const auto digest = crypto::blake2b512(file);
    if (!digest) return err("update signature: BLAKE2b-512 is not available");
    file_ok = crypto::ed25519_verify(key.key, sig.signature, *digest);
  } else {
    file_ok = crypto::ed25519_verify(key.key, sig.signature, file);
  }
  if (!file_ok) return err("update signature: the signature does not match the file");
  // The global message is the 64 raw signature bytes followed by the trusted comment. Changing the
  // comment, including any version or platform it names, breaks this check even when the file
  // signature holds.
  std::string global_msg(reinterpret_cast<const char*>(sig.signature.data()), sig.signature.size());
  global_msg += sig.trusted_comment;
  if (!crypto::ed25519_verify(key.key, sig.global_signature, crypto::as_bytes(global_msg))) {
    return err("update signature: the trusted comment does not match its signature");
  }
  return {};
}

}  // namespace talvex::update

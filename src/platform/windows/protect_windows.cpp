// DPAPI: the blob is bound to the current Windows user. No description, no extra entropy, no
// prompt, and CRYPTPROTECT_UI_FORBIDDEN so that no dialog can ever appear.
// windows.h must come first: dpapi.h relies on its types.
#include <windows.h>
//
#include <dpapi.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <climits>

#include "platform/platform.h"
#include "platform/protect.h"

namespace talvex::platform {

namespace {

DATA_BLOB blob_of(std::string_view s) {
  DATA_BLOB b;
  b.cbData = static_cast<DWORD>(s.size());
  b.pbData = reinterpret_cast<BYTE*>(const_cast<char*>(s.data()));
  return b;
}

}  // namespace

std::optional<std::filesystem::path> key_protection_folder() {
  // The system keeps the user's protection keys under the roaming application data.
  PWSTR raw = nullptr;
  const HRESULT hr = SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &raw);
  std::optional<std::filesystem::path> out;
  if (SUCCEEDED(hr) && raw != nullptr) out = std::filesystem::path(raw) / L"Microsoft" / L"Protect";
  CoTaskMemFree(raw);
  return out;
}

Result<std::string> protect(std::string_view plain) {
  if (plain.size() > static_cast<std::size_t>(MAXDWORD)) return err(kProtectFailed);
  DATA_BLOB in = blob_of(plain);
  DATA_BLOB out{};
  if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) {
    return err(kProtectFailed);
  }
  std::string blob(reinterpret_cast<const char*>(out.pbData), out.cbData);
  LocalFree(out.pbData);
  return blob;
}

Result<crypto::SecureBytes> unprotect(std::string_view blob) {
  if (blob.size() > static_cast<std::size_t>(MAXDWORD)) return err(kUnprotectFailed);
  DATA_BLOB in = blob_of(blob);
  DATA_BLOB out{};
  if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                          &out)) {
    return err(kUnprotectFailed);
  }
  crypto::SecureBytes plain(
      crypto::Bytes(out.pbData, out.pbData + static_cast<std::size_t>(out.cbData)));
  crypto::wipe(out.pbData, out.cbData);
  LocalFree(out.pbData);
  return plain;
}

}  // namespace talvex::platform

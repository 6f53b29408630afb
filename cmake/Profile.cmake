# Reads the build profile (config/<name>.json) and writes the C++ header of build-time constants.
# Every constant of the program comes from here; nothing is read at run time.

function(_talvex_json_get out json)
  string(JSON value ERROR_VARIABLE error GET "${json}" ${ARGN})
  if(error)
    message(FATAL_ERROR "profile: missing ${ARGN}: ${error}")
  endif()
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

function(_talvex_json_opt out json)
  string(JSON value ERROR_VARIABLE error GET "${json}" ${ARGN})
  if(error)
    set(value "")
  endif()
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

# C++ string literal (UTF-8) for a CMake string.
function(_talvex_cxx_string out value)
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\"" "\\\"" value "${value}")
  set(${out} "\"${value}\"" PARENT_SCOPE)
endfunction()

# "scheme://host[:port]" of a URL, for the content security policy.
function(_talvex_origin out url)
  string(REGEX MATCH "^[a-zA-Z][a-zA-Z0-9+.-]*://[^/?#]+" origin "${url}")
  set(${out} "${origin}" PARENT_SCOPE)
endfunction()

function(talvex_generate_profile_header profile_file header_out)
  file(READ "${profile_file}" json)
  set(lines "// Generated from ${profile_file} at configure time. Do not edit.\n#pragma once\n\n")
  string(APPEND lines "#include <array>\n#include <string_view>\n\nnamespace talvex::config {\n\n")

  _talvex_json_get(profile "${json}" profile)
  set(scalars
      "kProfile|profile"
      "kProductName|app|productName"
      "kPackageName|app|packageName"
      "kDescription|app|description"
      "kVersion|app|version"
      "kIdentifier|app|identifier"
      "kWindowLabel|app|window|label"
      "kWindowTitle|app|window|title"
      "kTrackKeySalt|audio|trackKeySalt"
      "kUpdatePublicKey|update|pubkey")
  foreach(entry IN LISTS scalars)
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 name)
    list(SUBLIST parts 1 -1 path_list)
    _talvex_json_get(value "${json}" ${path_list})
    _talvex_cxx_string(literal "${value}")
    string(APPEND lines "inline constexpr std::string_view ${name} = ${literal};\n")
  endforeach()

  _talvex_json_get(width "${json}" app window width)
  _talvex_json_get(height "${json}" app window height)
  string(APPEND lines "inline constexpr int kWindowWidth = ${width};\n")
  string(APPEND lines "inline constexpr int kWindowHeight = ${height};\n\n")

  # Update feed endpoints.
  string(JSON n LENGTH "${json}" update endpoints)
  set(items "")
  math(EXPR last "${n} - 1")
  foreach(i RANGE ${last})
    string(JSON url GET "${json}" update endpoints ${i})
    _talvex_cxx_string(literal "${url}")
    list(APPEND items "${literal}")
  endforeach()
  list(JOIN items ", " joined)
  string(APPEND lines
         "inline constexpr std::array<std::string_view, ${n}> kUpdateEndpoints = {${joined}};\n\n")

  # Origins the page may connect to: chain endpoints, services and update feeds.
  set(origins "")
  foreach(group "chain|rpcEndpoints" "update|endpoints")
    string(REPLACE "|" ";" glist "${group}")
    string(JSON count ERROR_VARIABLE e LENGTH "${json}" ${glist})
    if(NOT e AND count GREATER 0)
      math(EXPR l "${count} - 1")
      foreach(i RANGE ${l})
        string(JSON url GET "${json}" ${glist} ${i})
        _talvex_origin(o "${url}")
        list(APPEND origins "${o}")
      endforeach()
    endif()
  endforeach()
  foreach(path "chain|bscRpc" "services|faucet" "services|claims")
    string(REPLACE "|" ";" plist "${path}")
    _talvex_json_opt(url "${json}" ${plist})
    if(url)
      _talvex_origin(o "${url}")
      list(APPEND origins "${o}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES origins)
  list(JOIN origins " " connect)
  set(csp "default-src 'none'@SEMI@ script-src 'self'@SEMI@ style-src 'self'@SEMI@ img-src 'self' data: blob:@SEMI@ font-src 'self'@SEMI@ media-src 'self' blob: talvex-audio:@SEMI@ connect-src 'self' talvex-audio: ${connect}@SEMI@ base-uri 'none'@SEMI@ form-action 'none'@SEMI@ object-src 'none'@SEMI@ frame-src 'none'")
  string(REPLACE "@SEMI@" ";" csp "${csp}")
  _talvex_cxx_string(literal "${csp}")
  string(APPEND lines "// The page's content security policy: only the app itself and the configured\n")
  string(APPEND lines "// endpoints; media only from protected audio and blob URLs.\n")
  string(APPEND lines "inline constexpr std::string_view kContentSecurityPolicy = ${literal};\n\n")

  string(APPEND lines "}  // namespace talvex::config\n")
  file(CONFIGURE OUTPUT "${header_out}" CONTENT "${lines}")
endfunction()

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

# The update feed key that the build carries. A profile's own key is taken as it is. The devnet
# profile has none: a key pair is made once per build directory with minisign (no password) in
# <build>/update-key/, and its public half is baked in; the secret half never leaves the build
# directory, where the end-to-end tests sign their releases with it. Any other profile without
# a key stops the configuration: a release build must never carry a key nobody holds.
function(_talvex_update_public_key out profile pubkey)
  if(NOT pubkey STREQUAL "")
    string(LENGTH "${pubkey}" n)
    # minisign drops leading zeros of the key id in the comment: 148 or 152 characters.
    if(n GREATER 152 OR n LESS 140)
      message(FATAL_ERROR "profile ${profile}: update.pubkey must be the Base64 text of a minisign .pub file")
    endif()
    set(${out} "${pubkey}" PARENT_SCOPE)
    return()
  endif()
  if(NOT profile STREQUAL "devnet")
    message(FATAL_ERROR "profile ${profile}: update.pubkey is empty. Set it to the Base64 text "
                        "of the release key's minisign .pub file (base64 -w0 minisign.pub).")
  endif()
  set(dir "${CMAKE_BINARY_DIR}/update-key")
  set(pub "${dir}/minisign.pub")
  set(sec "${dir}/minisign.key")
  if(NOT EXISTS "${pub}" OR NOT EXISTS "${sec}")
    find_program(TALVEX_MINISIGN minisign REQUIRED)
    file(MAKE_DIRECTORY "${dir}")
    file(REMOVE "${pub}" "${sec}")
    execute_process(COMMAND "${TALVEX_MINISIGN}" -G -W -p "${pub}" -s "${sec}"
                    RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE error)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "devnet update key: minisign -G failed: ${error}")
    endif()
    message(STATUS "devnet update key pair generated in ${dir}")
  endif()
  file(READ "${pub}" bytes HEX)
  _talvex_base64_of_hex(encoded "${bytes}")
  set(${out} "${encoded}" PARENT_SCOPE)
endfunction()

# Base64 of bytes given as lower-case hex digits (CMake has no Base64 of its own).
function(_talvex_base64_of_hex out hex)
  set(alphabet "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")
  string(LENGTH "${hex}" hex_len)
  math(EXPR n "${hex_len} / 2")
  set(result "")
  set(i 0)
  while(i LESS n)
    set(group 0)
    set(count 0)
    foreach(k 0 1 2)
      math(EXPR idx "${i} + ${k}")
      set(byte 0)
      if(idx LESS n)
        math(EXPR pos "${idx} * 2")
        string(SUBSTRING "${hex}" ${pos} 2 digits)
        math(EXPR byte "0x${digits}")
        math(EXPR count "${count} + 1")
      endif()
      math(EXPR group "(${group} << 8) | ${byte}")
    endforeach()
    foreach(k 0 1 2 3)
      math(EXPR shift "18 - 6 * ${k}")
      math(EXPR v "(${group} >> ${shift}) & 63")
      if(k GREATER count)
        string(APPEND result "=")
      else()
        string(SUBSTRING "${alphabet}" ${v} 1 c)
        string(APPEND result "${c}")
      endif()
    endforeach()
    math(EXPR i "${i} + 3")
  endwhile()
  set(${out} "${result}" PARENT_SCOPE)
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
      "kTrackKeySalt|audio|trackKeySalt")
  foreach(entry IN LISTS scalars)
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 name)
    list(SUBLIST parts 1 -1 path_list)
    _talvex_json_get(value "${json}" ${path_list})
    _talvex_cxx_string(literal "${value}")
    string(APPEND lines "inline constexpr std::string_view ${name} = ${literal};\n")
  endforeach()

  # The updater compares feed versions with this one by semantic-version precedence.
  _talvex_json_get(version "${json}" app version)
  if(NOT version MATCHES "^(0|[1-9][0-9]*)\\.(0|[1-9][0-9]*)\\.(0|[1-9][0-9]*)$")
    message(FATAL_ERROR "profile ${profile}: app.version must be MAJOR.MINOR.PATCH, not \"${version}\"")
  endif()
  # For the build itself (the Windows version resource, the installer).
  _talvex_json_get(product "${json}" app productName)
  _talvex_json_get(package "${json}" app packageName)
  _talvex_json_get(description "${json}" app description)
  set(TALVEX_VERSION "${version}" PARENT_SCOPE)
  set(TALVEX_PRODUCT_NAME "${product}" PARENT_SCOPE)
  set(TALVEX_PACKAGE_NAME "${package}" PARENT_SCOPE)
  set(TALVEX_DESCRIPTION "${description}" PARENT_SCOPE)

  # The update feed's public key (Base64 of the minisign .pub file).
  _talvex_json_get(pubkey "${json}" update pubkey)
  _talvex_update_public_key(pubkey "${profile}" "${pubkey}")
  _talvex_cxx_string(literal "${pubkey}")
  string(APPEND lines "inline constexpr std::string_view kUpdatePublicKey = ${literal};\n")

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

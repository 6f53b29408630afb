# The Debian package (-DTALVEX_PACKAGE=ON, then `cpack -G DEB` in the build directory, which
# writes talvex-wallet_<version>_<arch>.deb): the program as the package installs it, a desktop
# entry, the icon in the hicolor theme's sizes, AppStream metainfo and the copyright file, all
# under /usr. Dependencies come from the program's shared libraries (dpkg-shlibdeps), so
# `apt install ./talvex-wallet_*.deb` brings what the program links.
if(WIN32)
  message(FATAL_ERROR "TALVEX_PACKAGE builds the Debian package; Windows has its own installer")
endif()

# The same program, told at build time that the package manager owns it: its updater then
# offers the download page instead of replacing a file under /usr.
add_executable(talvex-desktop-wallet-packaged src/app/main.cpp)
target_link_libraries(talvex-desktop-wallet-packaged PRIVATE talvex_app)
target_compile_options(talvex-desktop-wallet-packaged PRIVATE ${TALVEX_WARNINGS})
target_compile_definitions(talvex-desktop-wallet-packaged PRIVATE TALVEX_SYSTEM_PACKAGE=1
                           $<$<BOOL:${TALVEX_AUTOMATION}>:TALVEX_AUTOMATION=1>)

file(READ "${TALVEX_PROFILE_FILE}" profile_json)
string(JSON TALVEX_VERSION GET "${profile_json}" app version)
string(JSON TALVEX_PRODUCT_NAME GET "${profile_json}" app productName)
string(JSON TALVEX_DESCRIPTION GET "${profile_json}" app description)
string(JSON TALVEX_IDENTIFIER GET "${profile_json}" app identifier)
string(JSON TALVEX_PROGRAM GET "${profile_json}" app packageName)
set(TALVEX_PACKAGE_NAME talvex-wallet)
set(TALVEX_RELEASE_DATE "" CACHE STRING "Release date in the AppStream metainfo, YYYY-MM-DD (default: today, UTC)")
if(TALVEX_RELEASE_DATE)
  set(release_date "${TALVEX_RELEASE_DATE}")
else()
  string(TIMESTAMP release_date "%Y-%m-%d" UTC)
endif()
set(TALVEX_RELEASE_DATE "${release_date}")

set(out "${CMAKE_BINARY_DIR}/packaging")
configure_file("${CMAKE_SOURCE_DIR}/packaging/linux/app.desktop.in"
               "${out}/${TALVEX_IDENTIFIER}.desktop" @ONLY)
configure_file("${CMAKE_SOURCE_DIR}/packaging/linux/app.metainfo.xml.in"
               "${out}/${TALVEX_IDENTIFIER}.metainfo.xml" @ONLY)
configure_file("${CMAKE_SOURCE_DIR}/packaging/linux/copyright.in" "${out}/copyright" @ONLY)

install(PROGRAMS "$<TARGET_FILE:talvex-desktop-wallet-packaged>" DESTINATION bin
        RENAME "${TALVEX_PROGRAM}")
install(FILES "${out}/${TALVEX_IDENTIFIER}.desktop" DESTINATION share/applications)
install(FILES "${out}/${TALVEX_IDENTIFIER}.metainfo.xml" DESTINATION share/metainfo)
install(FILES "${out}/copyright" DESTINATION "share/doc/${TALVEX_PACKAGE_NAME}")
# 16 and 48 pixels come from the Windows icon (icon.ico), the others are the window's own.
foreach(entry 16:16x16.png 32:32x32.png 48:48x48.png 64:64x64.png 128:128x128.png
              256:128x128@2x.png)
  string(REPLACE ":" ";" entry "${entry}")
  list(GET entry 0 size)
  list(GET entry 1 file)
  install(FILES "${CMAKE_SOURCE_DIR}/icons/${file}"
          DESTINATION "share/icons/hicolor/${size}x${size}/apps" RENAME "${TALVEX_IDENTIFIER}.png")
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME "${TALVEX_PACKAGE_NAME}")
set(CPACK_PACKAGE_VERSION "${TALVEX_VERSION}")
set(CPACK_PACKAGE_VENDOR TALVEX)
set(CPACK_PACKAGE_CONTACT "TALVEX releases <releases@talvex.example.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${TALVEX_PRODUCT_NAME}: desktop wallet for the TALVEX chain")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}\n Balances and transfers of gTVX and TVX, staking, governance votes, a\n bridge to BSC, a music library with protected playback, faucet and airdrop\n claims. Keys stay in an encrypted vault in the user's home folder, which\n removing the package leaves in place.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# HTTPS to the chain, the services and the update feed needs the system's certificates; the UI
# starts in Chinese, which needs a CJK font.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "ca-certificates")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wqy-microhei | fonts-noto-cjk")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_OUTPUT_FILE_PREFIX "${CMAKE_BINARY_DIR}/package")
include(CPack)

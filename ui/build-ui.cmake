# cmake -DUI_SOURCE=... -DUI_OUT=... -DPROFILE_FILE=... -DNPM=... -DSTAMP=... -P build-ui.cmake
# Runs the Vite build of the UI for one build profile, then touches the stamp.
if(NOT EXISTS "${UI_SOURCE}/node_modules/.package-lock.json")
  message(FATAL_ERROR "ui/node_modules is missing: run scripts/setup.sh --deps (or `npm ci` in ui/) "
                      "before building, or configure with -DTALVEX_UI=OFF for a host-only build.")
endif()
# npm and the tools it starts run on the Node.js installed beside it, whatever PATH the build
# was started with (the project's own Node.js is not on a plain shell's PATH).
get_filename_component(node_dir "${NPM}" DIRECTORY)
set(ENV{PATH} "${node_dir}:$ENV{PATH}")
set(ENV{TALVEX_PROFILE_FILE} "${PROFILE_FILE}")
set(ENV{TALVEX_UI_OUT} "${UI_OUT}")
execute_process(COMMAND "${NPM}" run build --silent WORKING_DIRECTORY "${UI_SOURCE}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "UI build failed (npm run build in ${UI_SOURCE}: ${rc})")
endif()
file(TOUCH "${STAMP}")

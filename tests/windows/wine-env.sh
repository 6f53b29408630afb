# Sourced by the Windows test scripts: a Wine prefix kept outside the checkout (initialised
# once), and a persistent wineserver started before any test. A cold Wine start costs about
# 2 s per process, a warm one under 0.1 s; and Wine's background processes inherit the pipes
# of whatever starts them first, so a test reading a child's output could wait for ever unless
# the server (and its helpers) already run with their output sent elsewhere.
# Wine's sockets are made by the wineserver: a test that serves on loopback in a private network
# namespace needs the server started inside that namespace (tests/windows/update_e2e.sh).
#   wine_env_start   sets WINEPREFIX, WINE, WINEDEBUG; starts the server
#   wine_env_stop    ends this prefix's server and its processes
talvex_cache="${TALVEX_CACHE:-$HOME/.cache/talvex}"
export WINEPREFIX="${TALVEX_WINEPREFIX:-$talvex_cache/wine-prefix}"
export WINEARCH=win64
export WINEDEBUG=-all
# No Mono or Gecko download prompts: nothing here needs .NET or the built-in browser.
export WINEDLLOVERRIDES="mscoree=;mshtml="
WINE="$(command -v wine64 || echo /usr/lib/wine/wine64)"
[ -x "$WINE" ] || WINE="$(command -v wine)"
export WINE

wine_env_start() {
  if [ ! -f "$WINEPREFIX/.talvex-ready" ]; then
    echo "wine: initialising the prefix $WINEPREFIX (once)" >&2
    mkdir -p "$WINEPREFIX"
    "$WINE" wineboot --init >/dev/null 2>&1 </dev/null || true
    wineserver -w
    [ -f "$WINEPREFIX/system.reg" ] || { echo "wine: prefix initialisation failed" >&2; return 1; }
    touch "$WINEPREFIX/.talvex-ready"
  fi
  wineserver -p >/dev/null 2>&1 </dev/null
  # One throw-away process brings up the prefix's services while nobody reads its output.
  "$WINE" cmd /c exit >/dev/null 2>&1 </dev/null || true
}

wine_env_stop() {
  wineserver -k >/dev/null 2>&1 || true
}

# The Unix path of a Windows path inside the prefix (C:\users\... -> $WINEPREFIX/drive_c/...).
wine_unix_path() {
  winepath -u "$1" 2>/dev/null | tr -d '\r'
}

# The Windows path of a Unix path (through the Z: drive).
wine_windows_path() {
  winepath -w "$1" 2>/dev/null | tr -d '\r'
}

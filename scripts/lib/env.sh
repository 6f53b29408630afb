# Sourced by every script (needs $root): the project's own Node.js, which scripts/setup.sh
# installs into .tools/node when the system's is missing or older than the UI build needs,
# comes first on PATH, for the scripts and for everything they start (CMake, npm, devnet).
if [ -x "$root/.tools/node/bin/node" ]; then
  case ":$PATH:" in
    *":$root/.tools/node/bin:"*) ;;
    *) PATH="$root/.tools/node/bin:$PATH" ;;
  esac
  export PATH
fi

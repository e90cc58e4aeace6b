#!/usr/bin/env bash
# Starts a throwaway game server on loopback for end-to-end tests, in the background.
#
#   eval "$(server/scripts/start-test-server.sh [PORT])"   # PORT 0 or absent: any free port
#   ... test against ws://127.0.0.1:$TH_SERVER_PORT/socket.io/ ...
#   server/scripts/stop-test-server.sh "$TH_SERVER_DIR"
#
# Prints shell assignments: TH_SERVER_PORT, TH_SERVER_PID, TH_SERVER_DIR (a fresh data folder that
# also holds server.log, server.port and server.pid). Uses the SQLite engine unless REDIS_URL is set.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

port="${1:-0}"
ensure_node_modules >&2
[ -f "$SERVER_DIR/dist/src/main.js" ] || build >&2

dir="$(mktemp -d "${TMPDIR:-/tmp}/th-server-XXXXXX")"
PORT="$port" HOST=127.0.0.1 DATA_DIR="$dir" PORT_FILE="$dir/server.port" \
  nohup node "$SERVER_DIR/dist/src/main.js" >"$dir/server.log" 2>&1 </dev/null &
pid=$!
echo "$pid" >"$dir/server.pid"

for _ in $(seq 1 200); do
  if [ -s "$dir/server.port" ]; then
    echo "TH_SERVER_PORT=$(cat "$dir/server.port")"
    echo "TH_SERVER_PID=$pid"
    echo "TH_SERVER_DIR=$dir"
    exit 0
  fi
  if ! kill -0 "$pid" 2>/dev/null; then break; fi
  sleep 0.05
done
echo "game server did not start:" >&2
cat "$dir/server.log" >&2
kill "$pid" 2>/dev/null || true
exit 1

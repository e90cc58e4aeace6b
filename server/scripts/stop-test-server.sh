#!/usr/bin/env bash
# Stops a server started by start-test-server.sh and removes its data folder.
#   server/scripts/stop-test-server.sh "$TH_SERVER_DIR"
set -euo pipefail
dir="${1:?usage: stop-test-server.sh DATA_DIR}"
[ -f "$dir/server.pid" ] || { echo "no server.pid in $dir" >&2; exit 1; }
pid="$(cat "$dir/server.pid")"
if kill -TERM "$pid" 2>/dev/null; then
  for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  kill -KILL "$pid" 2>/dev/null || true
fi
rm -rf "$dir"

#!/usr/bin/env bash
# Checks the SDK's records against the server's schemas, both ways (test/protocol-contract.ts).
#
#   server/scripts/protocol-contract.sh TOVREN_TOOL    # the built `tovren` tool
#
# Installs the server's packages when missing and compiles the server when a source is newer than
# the compiled check. Exit 0 when client and server agree, 1 with the problems listed otherwise.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
tool="$(realpath "$1")"
cd "$SERVER_DIR"
check=dist/test/protocol-contract.js
(
  # Taken in turns with the test servers' start, which may build too.
  flock 9
  ensure_node_modules >&2
  if [ ! -f "$check" ] || [ -n "$(find src test -name '*.ts' -newer "$check" | head -n 1)" ]; then
    npx tsc -p tsconfig.json >&2
  fi
) 9>/tmp/th-game-server-start.lock
node "$check" "$tool"

# Shared by scripts/test and scripts/bench: dependencies, build, and a throwaway Redis.

SERVER_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

ensure_node_modules() {
  # npm ci compiles the SQLite binding, so it runs only when the lock file changed.
  local stamp="$SERVER_DIR/node_modules/.lock-sha256"
  local want
  want="$(sha256sum "$SERVER_DIR/package-lock.json" | cut -d' ' -f1)"
  if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$want" ]; then
    (cd "$SERVER_DIR" && npm ci --no-audit --no-fund)
    echo "$want" >"$stamp"
  fi
}

ensure_redis() {
  if ! command -v redis-server >/dev/null 2>&1; then
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq redis-server
  fi
}

# Debian's Chromium, for the studio console's browser test and screenshots.
ensure_chromium() {
  if ! command -v chromium >/dev/null 2>&1; then
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq chromium
  fi
  export CHROMIUM_PATH="${CHROMIUM_PATH:-$(command -v chromium)}"
}

# The level rules as WebAssembly (scripts/web levelrules: Debian's Emscripten, installed when
# missing; the build is incremental). Where Emscripten cannot be had, the tests that need the
# module say so and skip; a module that fails to build fails the run.
ensure_levelrules() {
  local root log
  root="$(cd "$SERVER_DIR/.." && pwd)"
  log="$(mktemp)"
  # After a whole browser build (scripts/test makes one first) the module is built in its folder,
  # beside the game's objects: the module is built for speed and the game for size, so its own
  # objects compile once more there.
  local dir="${LEVELRULES_BUILD_DIR:-}" web="${BUILD_WEB_DIR:-$root/build-web}"
  [ -z "$dir" ] && [ -f "$web/site/towerhero.js" ] && dir="$web"
  dir="${dir:-$root/build-levelrules}"
  if LEVELRULES_BUILD_DIR="$dir" "$root/scripts/web" levelrules >"$log" 2>&1; then
    export LEVELRULES_MODULE="$dir/levelrules/levelrules.js"
  elif ! command -v em++ >/dev/null 2>&1; then
    echo "Emscripten is missing and could not be installed: the level rules' tests are skipped" >&2
  else
    cat "$log" >&2
    rm -f "$log"
    return 1
  fi
  rm -f "$log"
}

build() {
  # The server and the studio console's page.
  (cd "$SERVER_DIR" && rm -rf dist && npm run --silent build)
}

free_port() {
  node -e "const s=require('net').createServer();s.listen(0,'127.0.0.1',()=>{console.log(s.address().port);s.close()})"
}

# Starts redis-server on a free loopback port in a temp dir; sets REDIS_PORT, REDIS_PID, REDIS_DIR.
start_redis() {
  REDIS_DIR="$(mktemp -d)"
  REDIS_PORT="$(free_port)"
  (cd "$REDIS_DIR" && exec ${REDIS_CPUS:+taskset -c "$REDIS_CPUS"} redis-server --port "$REDIS_PORT" --bind 127.0.0.1 --save '' \
    --appendonly no --daemonize no --dir "$REDIS_DIR" >"$REDIS_DIR/redis.log" 2>&1) &
  REDIS_PID=$!
  local i
  for i in $(seq 1 100); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$REDIS_PORT") 2>/dev/null; then return 0; fi
    if ! kill -0 "$REDIS_PID" 2>/dev/null; then break; fi
    sleep 0.05
  done
  echo "redis-server did not start:" >&2
  cat "$REDIS_DIR/redis.log" >&2
  return 1
}

stop_redis() {
  if [ -n "${REDIS_PID:-}" ] && kill -0 "$REDIS_PID" 2>/dev/null; then
    kill "$REDIS_PID" 2>/dev/null || true
    wait "$REDIS_PID" 2>/dev/null || true
  fi
  [ -n "${REDIS_DIR:-}" ] && rm -rf "$REDIS_DIR"
  REDIS_PID=""
}

# Starts a Redis Cluster of three masters on free loopback ports in a temp dir; sets
# REDIS_CLUSTER_URL (comma-separated seeds), REDIS_CLUSTER_PIDS and REDIS_CLUSTER_DIR.
start_redis_cluster() {
  REDIS_CLUSTER_DIR="$(mktemp -d)"
  REDIS_CLUSTER_PIDS=()
  local ports=() seeds=() port bus i
  for i in 1 2 3; do
    port="$(free_port)"
    bus="$(free_port)"
    (cd "$REDIS_CLUSTER_DIR" && exec redis-server --port "$port" --bind 127.0.0.1 \
      --cluster-enabled yes --cluster-port "$bus" --cluster-config-file "nodes-$port.conf" \
      --save '' --appendonly no --daemonize no --dir "$REDIS_CLUSTER_DIR" \
      >"$REDIS_CLUSTER_DIR/redis-$port.log" 2>&1) &
    REDIS_CLUSTER_PIDS+=($!)
    ports+=("$port")
    seeds+=("redis://127.0.0.1:$port")
  done
  for port in "${ports[@]}"; do
    for i in $(seq 1 100); do
      redis-cli -h 127.0.0.1 -p "$port" ping >/dev/null 2>&1 && break
      sleep 0.05
    done
  done
  redis-cli --cluster create "${ports[@]/#/127.0.0.1:}" --cluster-replicas 0 --cluster-yes \
    >"$REDIS_CLUSTER_DIR/create.log" 2>&1 || {
    echo "redis cluster was not created:" >&2
    cat "$REDIS_CLUSTER_DIR/create.log" >&2
    return 1
  }
  for i in $(seq 1 200); do
    if redis-cli -h 127.0.0.1 -p "${ports[0]}" cluster info 2>/dev/null | grep -q 'cluster_state:ok'; then
      REDIS_CLUSTER_URL="$(IFS=,; echo "${seeds[*]}")"
      return 0
    fi
    sleep 0.05
  done
  echo "redis cluster did not reach state ok" >&2
  return 1
}

stop_redis_cluster() {
  local pid
  for pid in "${REDIS_CLUSTER_PIDS[@]:-}"; do
    [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true
  done
  [ -n "${REDIS_CLUSTER_DIR:-}" ] && rm -rf "$REDIS_CLUSTER_DIR"
  REDIS_CLUSTER_PIDS=()
}

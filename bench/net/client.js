"use strict";
// The official socket.io-client doing the same work as NetBench.cpp, so that one run gives both
// figures: mean round trip of an emit with ack, and messages per second of a burst of emits
// closed by one acknowledged "sync". Prints one JSON line.
//
//   node client.js --url http://127.0.0.1:PORT --round-trips N --burst M --bursts K

const path = require("node:path");
const { createRequire } = require("node:module");

// The client package comes from the test server's project, which the benchmark shares.
const nodeDir = path.join(__dirname, "..", "..", "tests", "platform", "net", "node");
const { io } = createRequire(path.join(nodeDir, "package.json"))("socket.io-client");

function option(name, fallback) {
  const i = process.argv.indexOf(`--${name}`);
  return i > 0 && i + 1 < process.argv.length ? process.argv[i + 1] : fallback;
}

const url = option("url", "http://127.0.0.1:8888");
const roundTrips = Number(option("round-trips", "2000"));
const burst = Number(option("burst", "10000"));
const bursts = Number(option("bursts", "5"));

async function main() {
  const socket = io(url, { transports: ["websocket"], reconnection: false });
  await new Promise((resolve, reject) => {
    socket.once("connect", resolve);
    socket.once("connect_error", reject);
  });

  const echo = () => new Promise((resolve) => socket.emit("echo", 1, resolve));
  for (let i = 0; i < 200; i++) await echo(); // warm-up, as the C++ side gets from the library

  let start = process.hrtime.bigint();
  for (let i = 0; i < roundTrips; i++) await echo();
  const rttMicros = Number(process.hrtime.bigint() - start) / 1000 / roundTrips;

  let sent = 0;
  start = process.hrtime.bigint();
  for (let b = 0; b < bursts; b++) {
    for (let i = 0; i < burst; i++) socket.emit("burst", i);
    sent += burst;
    await new Promise((resolve) => socket.emit("sync", resolve));
  }
  const seconds = Number(process.hrtime.bigint() - start) / 1e9;

  socket.close();
  process.stdout.write(JSON.stringify({ rttMicros, messagesPerSecond: sent / seconds }) + "\n");
}

main().catch((e) => {
  process.stderr.write(String(e) + "\n");
  process.exit(1);
});

"use strict";
// A loopback Socket.IO server with a few fixed behaviours for the C++ client's tests and
// benchmark. It prints {"port":N} on stdout once it listens, and exits when its stdin closes so
// that a crashed test never leaves it behind.
//
//   node server.js [--port N] [--ping-interval MS] [--ping-timeout MS] [--cert PEM --key PEM]

const fs = require("node:fs");
const http = require("node:http");
const https = require("node:https");
const { Server } = require("socket.io");

function option(name, fallback) {
  const i = process.argv.indexOf(`--${name}`);
  return i > 0 && i + 1 < process.argv.length ? process.argv[i + 1] : fallback;
}

const port = Number(option("port", "0"));
const cert = option("cert", "");
const key = option("key", "");
const web = cert
  ? https.createServer({ cert: fs.readFileSync(cert), key: fs.readFileSync(key) })
  : http.createServer();
const io = new Server(web, {
  serveClient: false,
  pingInterval: Number(option("ping-interval", "25000")),
  pingTimeout: Number(option("ping-timeout", "20000")),
});

// A connect carrying auth {token: "reject"} is refused, which the client sees as CONNECT_ERROR.
io.use((socket, next) => {
  if (socket.handshake.auth && socket.handshake.auth.token === "reject") {
    next(new Error("not authorized"));
  } else {
    next();
  }
});

io.on("connection", (socket) => {
  // Lets a test see that the client answers the server's pings: each pong is reported back.
  if (socket.handshake.query.reportPongs) {
    let pongs = 0;
    socket.conn.on("packet", (packet) => {
      if (packet.type === "pong") socket.emit("pong_seen", ++pongs);
    });
  }

  socket.emit("welcome", {
    id: socket.id,
    query: socket.handshake.query,
    auth: socket.handshake.auth,
  });

  // With an ack: answers with the same arguments. Without: emits them back as "echo".
  socket.on("echo", (...args) => {
    const ack = typeof args[args.length - 1] === "function" ? args.pop() : null;
    if (ack) ack(...args);
    else socket.emit("echo", ...args);
  });

  // Asks the client a question with an ack and reports the answer as "answered".
  socket.on("ask", (question) => {
    socket.emit("question", question, (...answer) => socket.emit("answered", ...answer));
  });

  socket.on("flood", (count) => {
    for (let i = 0; i < count; i++) socket.emit("flood", i);
  });

  socket.on("kick", () => socket.disconnect(true));

  // The game server's handshake, answered with a record that fits no handshake answer.
  socket.on("init_session", () => socket.emit("init_session", { accessToken: 5, userInfo: "nobody" }));

  // An event whose one argument is nested `depth` levels deep, written as raw text: a hostile
  // server's record (our own encoder would walk it level by level).
  socket.on("deep", (depth) => {
    socket.conn.write(`2["deep",${"[".repeat(depth)}${"]".repeat(depth)}]`);
  });

  // Throughput: count "burst" events, "sync" answers with the count so far.
  let bursts = 0;
  socket.on("burst", () => {
    bursts++;
  });
  socket.on("sync", (ack) => ack(bursts));

  // What `tovren bench` measures: one-way "log" events, and "count" answering how many came.
  let logs = 0;
  socket.on("log", () => {
    logs++;
  });
  socket.on("count", (ack) => ack(logs));
});

web.listen(port, "127.0.0.1", () => {
  process.stdout.write(JSON.stringify({ port: web.address().port }) + "\n");
});

process.stdin.on("end", () => process.exit(0));
process.stdin.resume();
process.on("SIGTERM", () => process.exit(0));

#pragma once

// tovren bench --url URL [--n N] [--burst M]: round trips and one-way throughput of the SDK's
// Socket.IO client against a server that acks "echo" with its payload and answers "count"
// (with an ack) with the number of "log" events it has seen on that socket.
int Bench(int argc, char** argv);

#pragma once
// `tovren protocol`: the SDK's side of the contract check against the game server's schemas.
//
//     tovren protocol records   print {"client":{EVENT:[FULL,BARE]},"server":[EVENT...]}: each
//                               record the client sends, written with sample values in every
//                               field (FULL) and with every optional field absent (BARE), and the
//                               events the client has a record to read
//     tovren protocol read FILE FILE holds {EVENT: RECORD} as the server sends them; prints
//                               {EVENT: what the client's record read and wrote again} or
//                               {EVENT: {"error": why}} when it has no record or cannot read it

int ProtocolCommand(int argc, char** argv);

#pragma once

namespace storage_service::control {

class CommandTable;

// Adds the commands that open and close a session: "login" (plain credentials), the CHAP
// handshake "auth start", "auth check", "auth ok" (one-way and mutual, with the "crypt" secure
// channel), and "logoff" and "exit". Failures answer 104 "User Login Failure" (the status
// the clients read as wrong login data) and never say which part was wrong.
void AddLoginCommands(CommandTable& table);

}  // namespace storage_service::control

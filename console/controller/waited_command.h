#pragma once

#include <string>

class CLVResponse;
class HostID;
class LVCommandBuilder;
namespace ui {
class Window;
}

// One control command of a console operation sent behind the modal wait dialog: what the named
// device commands and the snapshot manager share.
enum class WaitedCommandOutcome { kSucceeded, kConnectionLost, kRefused };

// Sends `command` on the server's main connection behind the modal wait dialog (text `text`,
// 30 s, over `parent`), the reply read into `reply` (whose result key and accepted status the
// caller set). A transport failure runs the controller's lost-connection handling for the
// server; a refusal is only answered, the caller shows it. UI thread.
WaitedCommandOutcome SendWaitedCommand(const HostID& server, const LVCommandBuilder& command, const std::string& text,
                                       CLVResponse& reply, ui::Window* parent = nullptr);

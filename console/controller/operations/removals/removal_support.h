#pragma once

#include <string>

#include "foundation/values/host_id/host_id.h"

class CLVResponse;
class ConsoleFrontController;
class Device;
namespace ui {
class Window;
}

// What the removals share: the main window as the parent of their dialogs (null without one),
// the texts they show, the mirrored devices, and the remove command run behind the modal wait
// dialog. UI thread.
namespace removal_support {

// The answers of the question about a target's devices.
inline constexpr int kRemoveDevices = 30;  // "Remove"
inline constexpr int kCancel = 32;

ui::Window* MainWindow(const ConsoleFrontController& controller);
std::string Text(const char* key);
// "remove" with "deviceID" `id` and "force" yes or no.
std::string RemoveCommand(const std::string& id, bool force);
// Whether the device is a mirrored one (its nodes on several servers).
bool IsMirrored(const Device& device);
// Runs `command` behind the wait dialog (300 s of progress, the reply awaited without a limit)
// with `description`, giving the focus back afterwards; false when it got no reply.
bool RunBehindWait(ConsoleFrontController& controller, const HostID& server, CLVResponse& reply,
                   const std::string& command, const char* descriptionKey);
// An error with the application's title, `mainText` and the server's description as details.
void ShowRefusal(const std::string& mainText, const CLVResponse& reply);

}  // namespace removal_support

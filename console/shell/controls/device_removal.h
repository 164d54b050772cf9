#pragma once

// The questions put before a device is removed, from the navigation tree (its menu and the
// Delete key) and from the context-action pane alike, so that one answer never removes more
// than the user agreed to.

#include <string>

class Device;

// Commands of the device removal (the device item understands them).
inline constexpr unsigned kRemoveDeviceCommand = 32838;
inline constexpr unsigned kForceRemoveDeviceCommand = 32884;
inline constexpr unsigned kRemoveDeviceWithChildCommand = 33953;
inline constexpr unsigned kRemoveDeviceAndTargetCommand = 33954;
inline constexpr unsigned kRemoveDeviceChildAndTargetCommand = 33955;

inline bool IsDeviceRemovalCommand(unsigned command) {
  return command == kRemoveDeviceCommand || command == kForceRemoveDeviceCommand;
}

// Asks, each with the caption "Remove Device" and Yes/No:
// 1. "Do you want to remove Device <name>?": any answer but Yes gives 0 (nothing runs).
// 2. When the device uses another device as storage, "Device <name> uses another Device as
//    Storage, do you want to remove Child Device <storage> too?": Yes gives 33953.
// 3. For a mirrored device ("Duplane"), "Do you want to remove Target <target> from Host
//    <server>?": Yes gives 33955 when the storage chain goes too, else 33954.
// Without a Yes to 2 or 3 the result is `command`; for a device without storage it is
// `withoutChild` (the tree passes 33953: its removal takes the storage chain, and there is none
// to ask about; the action pane passes the clicked command). `serverText` is the server's
// display text. UI thread; the questions are modal.
unsigned AskDeviceRemoval(const Device& device, unsigned command, unsigned withoutChild,
                          const std::string& serverText);

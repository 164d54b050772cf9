#pragma once

#include <string>
#include <string_view>

// The console's "start with the desktop" switch: an XDG autostart entry named after the value
// "Lumivane Management Console", "$XDG_CONFIG_HOME/autostart/Lumivane Management Console.desktop",
// whose command is the running program's full path, quoted, followed by " -minimaze". Failures
// are ignored: the switch shows what the folder holds. UI thread.
namespace autostart_entry {

inline constexpr char kValueName[] = "Lumivane Management Console";

// The entry's file.
std::string EntryPath();
bool Exists();
// Removes the entry when it exists, else writes it for `programPath`.
void Toggle(std::string_view programPath);
// The entry's text for `programPath`: its Exec line quotes the path as the desktop-entry format
// asks (the path in double quotes with '"', '`', '$' and '\' escaped, '%' doubled), so a path
// with blanks or special characters stays one word that runs nothing else.
std::string EntryText(std::string_view programPath);

}  // namespace autostart_entry

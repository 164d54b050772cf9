#include "console/shell/autostart_entry.h"

#include "platform/os/file.h"
#include "platform/os/file_system.h"
#include "platform/os/folders.h"

namespace autostart_entry {

namespace {

// The quoting of an Exec argument, then the escaping of a desktop-entry string value (each
// backslash doubled).
std::string QuoteExecArgument(std::string_view argument) {
  std::string quoted = "\"";
  for (const char c : argument) {
    if (c == '"' || c == '`' || c == '$') {
      quoted.append("\\\\").push_back(c);
    } else if (c == '\\') {
      quoted.append("\\\\\\\\");
    } else if (c == '%') {
      quoted.append("%%");
    } else if (c == '\n' || c == '\r') {
      quoted.push_back(' ');  // a line break would end the entry's line
    } else {
      quoted.push_back(c);
    }
  }
  return quoted.append("\"");
}

}  // namespace

std::string EntryPath() {
  return os::UserDataFolder().append("/autostart/").append(kValueName).append(".desktop");
}

bool Exists() {
  os::FileInfo info;
  return os::QueryFileInfo(EntryPath(), &info) == os::kErrorSuccess;
}

void Toggle(std::string_view programPath) {
  const std::string path = EntryPath();
  if (Exists()) {
    os::RemoveFile(path);
    return;
  }
  os::MakeFolders(path.substr(0, path.rfind('/')));
  os::ReplaceFileContent(path, EntryText(programPath));
}

std::string EntryText(std::string_view programPath) {
  return std::string("[Desktop Entry]\nType=Application\nName=")
      .append(kValueName)
      .append("\nExec=")
      .append(QuoteExecArgument(programPath))
      .append(" -minimaze\nX-GNOME-Autostart-enabled=true\n");
}

}  // namespace autostart_entry

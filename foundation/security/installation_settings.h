#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

// Settings that the installation supplies to the console and that the program carries no
// built-in value for: the pass phrases of stored passwords, the default password of new
// connections, the product's support address. They live in a text file of "name=value" lines;
// blank lines and lines whose first non-blank character is "#" are ignored, blanks around the
// name are dropped, and the value is everything after the first "=" up to the end of the line
// (a trailing CR dropped). A name given twice keeps its last value. The installation writes the
// file readable by its owner only, since it holds secrets.
//
// A plain value: copy it freely; one object is used by one thread at a time.
class InstallationSettings {
 public:
  InstallationSettings() = default;

  static InstallationSettings Parse(std::string_view text);
  // The settings of the file at `path`; a missing or unreadable file gives no settings.
  static InstallationSettings ReadFile(const std::string& path);

  // The value of `name` (names compare case-sensitively), nothing when the setting is absent.
  std::optional<std::string> Get(std::string_view name) const;

 private:
  std::map<std::string, std::string, std::less<>> values_;
};

// The installation's settings file: "console.settings" in the installed data folder beside the
// running program (share/lumivane).
std::string InstallationSettingsPath();

// A copy of the process-wide settings, read from InstallationSettingsPath() on first use. Any
// thread.
InstallationSettings GetInstallationSettings();

// Replaces the process-wide settings (a test's own settings, or the file read again). Any
// thread.
void ReplaceInstallationSettings(InstallationSettings settings);

#include "foundation/security/installation_settings.h"

#include <fstream>
#include <mutex>
#include <sstream>

#include "foundation/values/text_compare.h"
#include "platform/os/folders.h"

namespace {

struct ProcessSettings {
  std::mutex lock;
  std::optional<InstallationSettings> settings;
};

ProcessSettings& Process() {
  static ProcessSettings process;
  return process;
}

}  // namespace

InstallationSettings InstallationSettings::Parse(std::string_view text) {
  InstallationSettings parsed;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::string trimmed = TrimWhiteSpace(line);
    if (trimmed.empty() || trimmed.front() == '#') continue;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string name = TrimWhiteSpace(line.substr(0, equals));
    if (name.empty()) continue;
    parsed.values_[name] = std::string(line.substr(equals + 1));
  }
  return parsed;
}

InstallationSettings InstallationSettings::ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return {};
  std::ostringstream text;
  text << file.rdbuf();
  return Parse(text.str());
}

std::optional<std::string> InstallationSettings::Get(std::string_view name) const {
  const auto found = values_.find(name);
  if (found == values_.end()) return std::nullopt;
  return found->second;
}

std::string InstallationSettingsPath() { return os::InstalledDataFolder() + "/console.settings"; }

InstallationSettings GetInstallationSettings() {
  ProcessSettings& process = Process();
  std::lock_guard<std::mutex> guard(process.lock);
  if (!process.settings) process.settings = InstallationSettings::ReadFile(InstallationSettingsPath());
  return *process.settings;
}

void ReplaceInstallationSettings(InstallationSettings settings) {
  ProcessSettings& process = Process();
  std::lock_guard<std::mutex> guard(process.lock);
  process.settings = std::move(settings);
}

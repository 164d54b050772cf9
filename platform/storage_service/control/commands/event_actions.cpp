#include "platform/storage_service/control/commands/event_actions.h"

#include <cstdlib>
#include <mutex>

#include "platform/os/file.h"
#include "platform/os/windows_path.h"
#include "platform/storage_service/control/commands/control_store.h"
#include "platform/storage_service/control/commands/service_commands.h"
#include "platform/storage_service/plugin_api/pair_codec.h"

namespace storage_service::control {
namespace {

// Bit s of the severity mask takes severity s; bit g of the code mask takes the codes g * 256
// to g * 256 + 255.
bool Takes(const std::vector<std::string>& row, uint32_t code, uint32_t severity) {
  const auto mask = [&row](int column) {
    return static_cast<uint32_t>(std::strtoul(row[column].c_str(), nullptr, 10));
  };
  const uint32_t group = code >> 8;
  return severity < 32 && group < 32 && (mask(kActionSeverity) & (1u << severity)) != 0 &&
         (mask(kActionCodes) & (1u << group)) != 0;
}

std::string ActionSetting(const std::vector<std::string>& row, const std::string& name) {
  for (std::size_t i = kActionSettings; i + 1 < row.size(); i += 2) {
    if (row[i] == name) return row[i + 1];
  }
  return {};
}

// The Windows path of a file the image browser named through a folder's alias ("Event
// Logs\a.log"); any other path as it is.
std::string WindowsPathOf(const CommandServices& services, const std::string& path) {
  for (const auto& [alias, folder] : services.folderAliases) {
    if (path.size() > alias.size() && path[alias.size()] == '\\' &&
        ssc::EqualsNoCase(std::string_view(path).substr(0, alias.size()), alias)) {
      return folder + path.substr(alias.size());
    }
  }
  return path;
}

// The setting that names the file of an action of `type`, or nothing for a kind that writes none.
const char* FileSettingOf(const std::string& type) {
  if (type == "textfile") return "filename";
  if (type == kJournalType) return "journalfile";
  return nullptr;
}

// The host path of a rule's file `name`, or why no event line could ever reach it.
os::HostPath RuleFile(const CommandServices& services, const std::string& name) {
  os::HostPath path = os::ToHostPath(WindowsPathOf(services, name));
  if (!path) return path;
  if (!os::FolderStaysInVolume(path.path)) {
    return {"", os::kErrorBadPathname, "the folder of '" + name + "' leads out of its volume"};
  }
  os::FileInfo info;
  if (os::QueryFileInfo(path.path, &info) == os::kErrorSuccess && info.directory) {
    return {"", os::kErrorAccessDenied, "'" + name + "' is a folder"};
  }
  return path;
}

// Events of several clients come at once: their lines go one at a time, each at the end the file
// had, so none writes over another and a line the disk had no room for is cut off whole.
std::mutex g_event_line_appends;

void AppendLine(const CommandServices& services, const std::string& name, const std::string& line) {
  const os::HostPath path = RuleFile(services, name);
  if (!path) return;
  const std::lock_guard<std::mutex> hold(g_event_line_appends);
  os::File file;
  // The folder stays in the volume; a link in the file's own place could still lead out of it.
  if (file.Open(path.path, os::kAccessWrite, os::kShareReadWrite, os::FileDisposition::kOpenAlways,
                os::kFileNoLink) != os::kErrorSuccess) {
    return;
  }
  std::uint64_t size = 0;
  if (file.Size(&size) != os::kErrorSuccess) return;
  const std::string text = line + "\r\n";
  if (file.WriteAt(size, text.data(), text.size()) != os::kErrorSuccess) file.SetEnd(size);
}

}  // namespace

std::optional<std::string> ActionFileRefusal(const CommandServices& services,
                                             const std::vector<std::string>& row) {
  const char* setting = row.size() > kActionType ? FileSettingOf(row[kActionType]) : nullptr;
  if (setting == nullptr) return std::nullopt;
  const os::HostPath path = RuleFile(services, ActionSetting(row, setting));
  if (path) return std::nullopt;
  return path.reason;
}

void RunEventActions(CommandServices& services, uint32_t code, uint32_t severity,
                     const std::string& line) {
  for (auto row : services.store.Rows(kEventActionsTable)) {
    if (row.size() < kActionSettings) continue;
    if (!Takes(row, code, severity)) continue;
    const char* setting = FileSettingOf(row[kActionType]);
    const std::string file = setting != nullptr ? ActionSetting(row, setting) : std::string();
    if (file.empty()) continue;
    AppendLine(services, file, row[kActionType] == kJournalType ? ActionSetting(row, "tag") + ": " + line : line);
  }
}

}  // namespace storage_service::control

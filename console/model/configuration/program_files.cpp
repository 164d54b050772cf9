// The companion tools and installers that the console starts, beside its program.
#include "console/model/configuration_manager.h"
#include "console/services/log_manager.h"
#include "platform/os/file_system.h"

namespace {

// Any failure of the query counts as not existing, so a file that is there but cannot be queried
// reads as missing. The kind of entry is not looked at, so a folder at the path passes.
bool Exists(const std::string& path, os::ErrorCode* error = nullptr) {
  os::FileInfo info;
  const os::ErrorCode code = os::QueryFileInfo(path, &info);
  if (error != nullptr) *error = code;
  return code == os::kErrorSuccess;
}

}  // namespace

std::string ConfigurationManager::GetPellucorPath() const {
  // applicationFolder_ has to end in a slash, since the relative path is joined on without one.
  return applicationFolder_ + "Pellucor/Pellucor.exe";
}
bool ConfigurationManager::IsPellucorInstalled() const { return Exists(GetPellucorPath()); }

std::string ConfigurationManager::GetBrindlemoorPath() const {
  return applicationFolder_ + "Brindlemoor/Brindlemoor.exe";
}
bool ConfigurationManager::IsBrindlemoorInstalled() const { return Exists(GetBrindlemoorPath()); }

std::string ConfigurationManager::GetQuorvelPath() const {
  return applicationFolder_ + "Quorvel/QuorvelWizard.exe";
}
bool ConfigurationManager::IsQuorvelInstalled() const { return Exists(GetQuorvelPath()); }

std::string ConfigurationManager::GetBackupInstallerPath(bool x86) const {
  return applicationFolder_ +
         (x86 ? "Lumivane_Hyper_V_Backup_x86.msi" : "Lumivane_Hyper_V_Backup_x64.msi");
}

// Unlike the checks for the installed tools, a false answer here also leaves a log line, with the
// path and the error code that Exists hands out.
bool ConfigurationManager::IsOrbenilInstallerExist(bool x86) const {
  const std::string path = GetBackupInstallerPath(x86);
  os::ErrorCode error = os::kErrorSuccess;
  if (Exists(path, &error)) return true;
  GetLogManager().LogError(error, "IsOrbenilInstallerExist: %s. %s", path.c_str(),
                           os::ErrorText(error).c_str());
  return false;
}

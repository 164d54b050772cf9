// Cimtuner: the console configurator of the CIM provider. Without arguments it edits the
// provider configuration file question by question on the console; with arguments it is the
// service tool (install, uninstall, start or stop the CIM server's service, or write the CIM
// server's planned configuration). Its messages go to standard error; its exit status is the
// result of what it did: 0 on success, 1 on failure.

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/os/error.h"
#include "platform/os/file_system.h"
#include "provider_config/configuration_manager.h"
#include "provider_config/cimtuner/interactive_editor.h"
#include "provider_config/logger.h"
#include "provider_config/nt_service.h"

namespace {

// Where an unreadable configuration file is put when the user asks to start afresh:
// "SMIS-config.unreadable.xml" beside it, or, when an earlier unreadable file has that name,
// the first of "SMIS-config.unreadable-2.xml", "-3", ... that is free; an earlier copy is never
// replaced.
std::string UnreadableFilePath(const std::string& path, int attempt) {
  std::filesystem::path aside(path);
  const std::string extension = aside.extension().string();
  aside.replace_extension(".unreadable" + (attempt > 1 ? "-" + std::to_string(attempt) : std::string()) + extension);
  return aside.string();
}

constexpr int kAsideAttempts = 1000;

// Whether something (a file, a folder, a link, even a broken one) is at `path`, or its status
// cannot be told: then it is treated as there, never as free to be written over.
bool Taken(const std::string& path) {
  std::error_code unknown;
  return std::filesystem::symlink_status(path, unknown).type() != std::filesystem::file_type::not_found;
}

// Moves `path` to the first free name beside it; its result, and in `aside` where it went.
os::ErrorCode MoveAside(const std::string& path, std::string* aside) {
  os::ErrorCode moved = os::kErrorAlreadyExists;
  for (int attempt = 1; attempt <= kAsideAttempts && moved == os::kErrorAlreadyExists; ++attempt) {
    *aside = UnreadableFilePath(path, attempt);
    if (!Taken(*aside)) moved = os::MovePath(path, *aside, os::kMoveFlagsNone);
  }
  return moved;
}

// A file that is there but cannot be read is never written over unasked: the user is told why
// and asked; only a "y" lets the editor start from the defaults, and the file is put aside when
// the edited configuration is saved. False when the file is to stay where it is.
bool AgreedToPutAside(ConfigurationManager* manager, const std::string& why) {
  const std::string path = manager->GetConfigFilePath();
  int free_attempt = 1;
  while (free_attempt < kAsideAttempts && Taken(UnreadableFilePath(path, free_attempt))) ++free_attempt;
  LogLine(0, kFacilityConfigurator, "*ERROR* The configuration file '%s' cannot be read: %s.", path.c_str(),
          why.c_str());
  std::fprintf(stdout, "The configuration file '%s' cannot be read: %s.\r\n"
               "Start from the defaults and keep the unreadable file as '%s'? [y/N]:",
               path.c_str(), why.c_str(), UnreadableFilePath(path, free_attempt).c_str());
  std::fflush(stdout);
  const std::string answer = ReadAnswer(stdin);
  if (answer != "y" && answer != "Y") {
    LogLine(0, kFacilityConfigurator, "The configuration file '%s' is kept as it is.", path.c_str());
    return false;
  }
  return true;
}

// Puts the unreadable file aside before the new one takes its place; false (logged) when it
// cannot be moved.
bool PutAside(const std::string& path) {
  std::string aside;
  if (const os::ErrorCode moved = MoveAside(path, &aside); moved != os::kErrorSuccess) {
    LogLine(0, kFacilityConfigurator, "*ERROR* Cannot move '%s' to '%s': %s.", path.c_str(), aside.c_str(),
            FormatSystemError(moved).c_str());
    return false;
  }
  LogLine(0, kFacilityConfigurator, "The unreadable configuration file is kept as '%s'.", aside.c_str());
  return true;
}

// A run that fails (status 1) writes nothing: a refused answer leaves the file as it was, with
// none of the answers given before it, and an unreadable file stays where it is.
int EditConfiguration() {
  ConfigurationManager* manager = ConfigurationManager::GetInstance();
  manager->Init();
  const std::string path = manager->GetConfigFilePath();
  // A first run has no file yet: the editor starts from the defaults and the save makes it.
  std::string why;
  const bool unreadable = !manager->LoadConfigFile(&why) && Taken(path);
  if (unreadable && !AgreedToPutAside(manager, why)) return 1;
  if (!RunInteractiveEditor(manager, stdin, stdout)) {
    std::fputs("\r\n", stdout);
    LogLine(0, kFacilityConfigurator, "The configuration file '%s' is left as it was.", path.c_str());
    return 1;
  }
  if (unreadable && !PutAside(path)) return 1;
  if (!manager->SaveConfigFile()) {
    LogLine(0, kFacilityConfigurator, "*ERROR* Cannot save the configuration file '%s': %s.", path.c_str(),
            FormatSystemError(os::ThreadError()).c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  g_activeLogger = &g_logger;
  g_activeLogger->SetLevel(3);
  if (argc <= 1) return EditConfiguration();
  LVNTService service;
  return service.ParseCommandLine(argc, argv);
}

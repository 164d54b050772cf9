#pragma once

// The GUI configurator as a program: one modal configuration dialog, run from start-up; the
// program ends when the dialog closes.

#include <string>
#include <vector>

#include "platform/ui/app/application.h"

// The key below the current user's root that holds the program's profile: the profile key of
// the program and, below it, the program's own name.
inline constexpr const char* kConfiguratorProfileKey =
    "Software\\Lumivane SMI-S Configurator\\LumivaneSMISConfigurator";

// Start-up of the program after its application exists: the profile, the dialog templates, the
// command line (`arguments` after the program's name) and the modal dialog. Returns the dialog's
// result. UI thread.
int RunConfigurator(const std::vector<std::string>& arguments);

// Construct one, on the thread that becomes the UI thread.
class CConfiguratorApp : public ui::Application {
 public:
  // `arguments` as the program got them, its name first.
  explicit CConfiguratorApp(std::vector<std::string> arguments);

  // Runs the dialog and returns false, so that Run ends without a message loop of its own.
  bool InitInstance() override;
};

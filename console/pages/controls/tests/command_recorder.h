#pragma once

// A page for the lists' tests: it records every command a list hands it, in order. Header-only.

#include <vector>

#include "console/pages/controls/iconsole_context_menu_controller.h"

namespace controls_testing {

class CommandRecorder : public IConsoleContextMenuController {
 public:
  void OnContextMenuCommand(int commandId) override { commands.push_back(commandId); }
  std::vector<int> commands;
};

}  // namespace controls_testing

// The main window over a node whose controller runs device and target wizards: the console's
// own, as the application installs them, or a test's. Header-only.
#pragma once

#include "console/shell/tests/e2e/main_window_over_node.h"
#include "console/wizards/coded/machine/console_add_device_wizards.h"

template <class Wizards>
class MainWindowWithDeviceWizards : public MainWindowOverNode {
 protected:
  void SetUp() override {
    MainWindowOverNode::SetUp();
    SetFrontController(&controller_);
    controller_.SetDeviceWizards(&wizards_);
  }
  void TearDown() override {
    controller_.SetDeviceWizards(nullptr);
    SetFrontController(nullptr);
    MainWindowOverNode::TearDown();
  }

  Wizards wizards_;
};

using MainWindowWithWizards = MainWindowWithDeviceWizards<ConsoleAddDeviceWizards>;

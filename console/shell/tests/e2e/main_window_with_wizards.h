// The main window over a node whose controller runs the console's own device and target
// wizards, as the application installs them. Header-only.
#pragma once

#include "console/shell/tests/e2e/main_window_over_node.h"
#include "console/wizards/coded/machine/console_add_device_wizards.h"

class MainWindowWithWizards : public MainWindowOverNode {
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

  ConsoleAddDeviceWizards wizards_;
};

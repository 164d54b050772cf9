#pragma once

// The configurator's About box: the program's icon, its name and version, and a second line
// left empty. UI thread.

#include "platform/ui/dialog/dialog.h"
#include "platform/ui/images/image.h"

// The program's icon at `size` pixels, for its windows and the About box.
ui::Image ConfiguratorIcon(int size);

class CAboutDlg : public ui::Dialog {
 public:
  explicit CAboutDlg(ui::Window* parent);

 protected:
  bool OnInitDialog() override;
};

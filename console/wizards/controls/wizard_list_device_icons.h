#pragma once

#include <memory>

namespace ui {
class ImageManager;
class ListView;
}

// The three device icons of the wizard lists (disk, optical drive, tape: images 0, 1 and 2),
// given to the list's own window (which gets no other image list). User-interface thread.
class WizardListDeviceIcons {
 public:
  static constexpr int kDisk = 0;
  static constexpr int kOptical = 1;
  static constexpr int kTape = 2;

  WizardListDeviceIcons();
  ~WizardListDeviceIcons();
  // Attaches the icons to `list`, loading them at the first call.
  void AttachTo(ui::ListView& list);

 private:
  std::unique_ptr<ui::ImageManager> images_;
};

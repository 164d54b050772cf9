#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "console/pages/controls/markup_static.h"

namespace ui {
class Image;
class ImageManager;
}  // namespace ui

// The small icons that labels and radio items show before their texts, by the names the
// descriptions give them. User-interface thread.

// The console's icon resource of "warning" 398, "info" 351, "error" 399 or "lock" 283 (case
// ignored); 0 for any other name.
uint32_t WizardIconResourceId(std::string_view name);

// A markup window whose "res://#N" images are the console's icons of those four resources.
class WizardIconMarkup : public MarkupStatic {
 public:
  WizardIconMarkup();
  ~WizardIconMarkup() override;

 private:
  std::unique_ptr<ui::ImageManager> images_;
};

// The picture of the refresh buttons beside the selectors' lists (icon 327), 16 by 16.
ui::Image WizardRefreshIcon();

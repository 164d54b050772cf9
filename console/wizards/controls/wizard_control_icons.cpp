#include "console/wizards/controls/wizard_control_icons.h"

#include <string>

#include "foundation/values/text_compare.h"
#include "platform/ui/images/image_manager.h"
#include "platform/ui/markup/context.h"
#include "platform/ui/images/theme_icons.h"

namespace {

struct NamedIcon {
  const char* name;
  uint32_t resource;
  const char* themeName;
};

constexpr NamedIcon kWizardIcons[] = {{"warning", 398, "dialog-warning"},
                                      {"info", 351, "dialog-information"},
                                      {"error", 399, "dialog-error"},
                                      {"lock", 283, "object-locked"}};
constexpr int kIconSize = 16;

}  // namespace

uint32_t WizardIconResourceId(std::string_view name) {
  for (const NamedIcon& icon : kWizardIcons) {
    if (EqualsIgnoringCase(std::string(name), icon.name)) return icon.resource;
  }
  return 0;
}

WizardIconMarkup::WizardIconMarkup() : images_(std::make_unique<ui::ImageManager>()) {
  for (const NamedIcon& icon : kWizardIcons) {
    const ui::Image image = ui::ThemeIcon(icon.themeName, kIconSize);
    if (!image.IsNull()) images_->SetIcon(icon.resource, image);
  }
  context().SetImageManager(images_.get());
}

WizardIconMarkup::~WizardIconMarkup() { Destroy(); }

ui::Image WizardRefreshIcon() { return ui::ThemeIcon("view-refresh", kIconSize); }

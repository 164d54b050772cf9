#include "console/wizards/controls/wizard_control_icons.h"

#include <string>

#include "console/services/branding/resource_module.h"
#include "foundation/values/text_compare.h"
#include "platform/ui/images/image_manager.h"
#include "platform/ui/markup/context.h"

namespace {

struct NamedIcon {
  const char* name;
  uint32_t resource;
};

constexpr NamedIcon kWizardIcons[] = {
    {"warning", 398}, {"info", 351}, {"error", 399}, {"lock", 283}};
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
    const ui::Image image = LoadAppIcon(icon.resource, kIconSize, kIconSize);
    if (!image.IsNull()) images_->SetIcon(icon.resource, image);
  }
  context().SetImageManager(images_.get());
}

WizardIconMarkup::~WizardIconMarkup() { Destroy(); }

#include "console/wizards/controls/wizard_control_icons.h"

#include "foundation/values/text_compare.h"
#include "platform/ui/images/image_manager.h"

namespace {

struct NamedIcon {
  const char* name;
  uint32_t resource;
};

constexpr NamedIcon kWizardIcons[] = {
    {"warning", 398}, {"info", 351}, {"error", 399}, {"lock", 283}};
constexpr uint32_t kRefreshIcon = 327;
constexpr int kIconSize = 16;

}  // namespace

uint32_t WizardIconResourceId(std::string_view name) {
  for (const NamedIcon& icon : kWizardIcons) {
    if (EqualsIgnoringCase(name, icon.name)) return icon.resource;
  }
  return 0;
}

ui::Image WizardRefreshIcon() { return ui::ResourceIcons().Get(kRefreshIcon, kIconSize); }

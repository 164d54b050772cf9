/*
 * Fills one image manager with three icons at the first attach and hands the same one to each list
 * attached later, so repeated calls load nothing again.
 */
#include "console/wizards/controls/wizard_list_device_icons.h"

#include "platform/ui/controls/list_view.h"
#include "platform/ui/images/image_manager.h"

namespace {
constexpr unsigned kIconResources[] = {251, 252, 253};
constexpr int kIconSize = 16;
}

// Defined here, where ui::ImageManager is a complete type: the header only declares it, and the
// unique_ptr needs the full class to delete it.
WizardListDeviceIcons::WizardListDeviceIcons() = default;
WizardListDeviceIcons::~WizardListDeviceIcons() = default;

void WizardListDeviceIcons::AttachTo(ui::ListView& list) {
  if (!images_) {
    images_ = std::make_unique<ui::ImageManager>();
    for (unsigned id = 0; id < 3; ++id) images_->SetIcon(id, ui::ResourceIcons().Get(kIconResources[id], kIconSize));
  }
  list.SetImageList(images_.get());
}

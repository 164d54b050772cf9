#include "console/pages/server/virtual_machine_view.h"

#include "console/controller/snapin_item.h"
#include "console/services/localization/localization_manager.h"
#include "foundation/text/format_text.h"
#include "platform/ui/markup/escape.h"

VirtualMachineView::VirtualMachineView() = default;

VirtualMachineView::~VirtualMachineView() { Destroy(); }

bool VirtualMachineView::Create(ui::Window* parent) {
  if (!ui::Window::Create(parent, kViewId, "VirtualMachineView", "", ui::Rect{-1, 0, 10, 10}, ui::style::kVisible)) {
    return false;
  }
  header_.Create(this, kHeaderId, ui::Rect{0, 0, 10, kHeaderHeight});
  header_.SetMarkupText(HeaderMarkup(""));
  if (tabs_.Create(this, kTabsId, "", ui::Rect{-1, kHeaderHeight, 10, 10})) {
    archivesList_ = archives_.GetArchivesList();
    archiveProperties_ = archives_.GetPropertiesCtrl();
    if (archives_.Create(&tabs_)) {
      archivesList_->SetContextMenuController(this);
      archivesList_->SetController(this);
      tabs_.InsertItem(0, "Archives", &archives_);
    }
    if (machine_.Create(&tabs_)) tabs_.InsertItem(1, "Machine properties", &machine_);
    tabs_.SetCurSel(0);
  }
  return true;
}

std::string VirtualMachineView::HeaderMarkup(const std::string& name) {
  return FormatText("<StackPanel Orientation='Horizontal' Height ='%i' >  <TextBlock VerticalAlignment='Center' "
                    "FontWeight='Bold'>   [ %s ]</TextBlock></StackPanel>",
                    kHeaderHeight, ui::markup::EscapeText(name).c_str());
}

void VirtualMachineView::SetItem(const SharedPtr<SnapinItem>& item, const SharedPtr<SnapinItem>&, bool) {
  item_ = item;
  header_.SetMarkupText(HeaderMarkup(item.Get() != nullptr ? item->GetDisplayName() : std::string()));
  if (archivesList_ != nullptr) {
    archivesList_->ShowArchives(item, true, true, kArchiveKinds);
    archiveProperties_->ShowArchive(archivesList_->GetSelectedArchive());
  }
  machine_.ShowMachine(item);
}

SharedPtr<SnapinItem> VirtualMachineView::GetSelectedItem() const {
  return archivesList_ != nullptr ? archivesList_->GetSelectedArchive() : SharedPtr<SnapinItem>();
}

void VirtualMachineView::OnControlEvent(int code, const SharedPtr<SnapinItem>&) {
  if (code != kSelectionChanged || archivesList_ == nullptr) return;
  const SharedPtr<SnapinItem> archive = archivesList_->GetSelectedArchive();
  if (archive.Get() != nullptr) archiveProperties_->ShowArchive(archive);
}

void VirtualMachineView::Localize() {
  if (tabs_.IsCreated()) {
    tabs_.SetItemText(0, GetLocalizationManager().GetText("IDS_CONSOLE_PAGE_MACHINE_VIEW_ARCHIVES_CAPTION"));
    tabs_.SetItemText(1, GetLocalizationManager().GetText("IDS_CONSOLE_PAGE_MACHINE_VIEW_MACHINE_PROP_CAPTION"));
  }
  if (archiveProperties_ != nullptr) archiveProperties_->Localize();
  machine_.Localize();
}

void VirtualMachineView::OnSize(int width, int height) {
  CustomPageManager<ui::Window>::OnSize(width, height);
  if (width <= 0 || height <= 0) return;
  // The tabs hang one pixel past the left, right and bottom edges, so their border is not seen.
  if (header_.IsCreated()) header_.Resize(width, kHeaderHeight);
  if (tabs_.IsCreated()) tabs_.Resize(width + 2, height - kHeaderHeight + 1);
}

#include "console/dialogs/network_boot/iscsi_boot_page.h"

#include <string>

#include "console/controller/snapin_item.h"
#include "console/pages/controls/console_page_info_bar.h"
#include "console/services/localization/localization_manager.h"

namespace {

// The unavailable configuration's bar shows an error.
constexpr int32_t kErrorBar = ConsolePageInfoBar::kKindError;

void SendToDescendants(ui::Window& window, uint32_t message, uintptr_t wparam) {
  for (ui::Window* child : window.Children()) {
    child->Send(message, wparam, 0);
    SendToDescendants(*child, message, wparam);
  }
}

}  // namespace

CiSCSIBootPage::CiSCSIBootPage(ConsolePageInfoBar* infoBar) : infoBar_(infoBar) {}

CiSCSIBootPage::~CiSCSIBootPage() { Destroy(); }

bool CiSCSIBootPage::CreateInParent(ui::Window* parent, ui::Point position) {
  if (!ui::Window::Create(parent, 0, "CiSCSIBootPage", "", ui::Rect::FromSize(position.x, position.y, 0, 0), 0)) {
    return false;
  }
  // Three rows: the subnets above a second splitter that holds the ranges over the reservations.
  const ui::Rect area = ui::Rect::FromSize(0, 0, 400, kSubnetsHeight + kRangesHeight + 100);
  if (!splitter_.Create(this, kSplitterId, area, true)) return false;
  if (!subnets_.Create(&splitter_, SubnetsView::kListId, ui::Rect::FromSize(0, 0, 400, kSubnetsHeight))) return false;
  if (!lowerSplitter_.Create(&splitter_, kSplitterId + 1, ui::Rect::FromSize(0, 0, 400, kRangesHeight + 100), true)) {
    return false;
  }
  if (!ranges_.Create(&lowerSplitter_, IPRangesView::kListId, ui::Rect::FromSize(0, 0, 400, kRangesHeight)) ||
      !hosts_.Create(&lowerSplitter_, HostsView::kListId, ui::Rect::FromSize(0, 0, 400, 100))) {
    return false;
  }
  splitter_.SetPosition(kSubnetsHeight);
  lowerSplitter_.SetPosition(kRangesHeight);
  subnets_.SetRangesPane(&ranges_);
  ranges_.SetHostsPane(&hosts_);
  return true;
}

void CiSCSIBootPage::OnSize(int width, int height) {
  if (splitter_.IsCreated()) splitter_.Resize(width, height);
}

void CiSCSIBootPage::SetServerItem(const SharedPtr<SnapinItem>& server) {
  server_ = server;
  if (IsCreated() && IsVisible()) Load();
  subnets_.Refresh(&configuration_, server_);
}

void CiSCSIBootPage::Load() {
  if (configuration_.Load(server_) != 0) {
    ShowUnavailable(configuration_.GetLastErrorText());
  } else {
    ShowAvailable();
  }
}

void CiSCSIBootPage::ShowUnavailable(const std::string& reason) {
  if (infoBar_ == nullptr || !infoBar_->IsCreated()) return;
  EnableLinks(false);
  infoBar_->Show();
  infoBar_->SetMessage(kErrorBar, GetLocalizationManager().GetText("IDS_HOSTS_CFG_PAGE_ISCSI_BOOT_DHCP_UNAVAILABLE"),
                       reason, false);
  infoBar_->Render();
}

void CiSCSIBootPage::ShowAvailable() {
  if (infoBar_ == nullptr || !infoBar_->IsCreated()) return;
  infoBar_->Hide();
  EnableLinks(true);
}

void CiSCSIBootPage::EnableLinks(bool enable) {
  if (splitter_.IsCreated()) SendToDescendants(splitter_, NetworkBootView::EnableMessage(), enable ? 1 : 0);
}

void CiSCSIBootPage::OnShowWindow(bool shown) {
  ui::Window::OnShowWindow(shown);
  if (!shown) {
    ShowAvailable();
    return;
  }
  Load();
  subnets_.Refresh(&configuration_, server_);
}

void CiSCSIBootPage::Localize() {
  if (!IsCreated()) return;
  subnets_.Localize();
  ranges_.Localize();
  hosts_.Localize();
  SetServerItem(server_);
}

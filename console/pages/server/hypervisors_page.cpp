#include "console/pages/server/hypervisors_page.h"

#include "console/controller/snapin_item.h"
#include "console/services/localization/localization_manager.h"

namespace {
constexpr const char* kCaptionKey = "IDS_CONSOLE_PAGE_HYPERV_HOSTS_LIST_CAPTION";
}  // namespace

HypervisorsPage::HypervisorsPage() : DockedListPage(kPageId) { caption_ = GetLocalizationManager().GetText(kCaptionKey); }

HypervisorsPage::~HypervisorsPage() { Destroy(); }

bool HypervisorsPage::Create(ui::Window* parent) {
  if (!CreatePage(parent, "HypervisorsPage", list_)) return false;
  list_.SetController(this);
  if (ui::DockingPane* pane = CreateBottomPane(kPaneHeight)) properties_.Create(pane);
  return true;
}

void HypervisorsPage::SetItem(const SharedPtr<SnapinItem>& item, const SharedPtr<SnapinItem>&, bool) {
  item_ = item;
  list_.SetItem(item);
}

void HypervisorsPage::UpdateItem(const SharedPtr<SnapinItem>&) {
  RelistKeepingChoice();
  properties_.Update();
}

void HypervisorsPage::OnSelectionChanged(int) { properties_.SetHypervisor(list_.GetSelectedItem()); }

void HypervisorsPage::Localize() {
  caption_ = GetLocalizationManager().GetText(kCaptionKey);
  list_.Localize();
  properties_.Localize();
}

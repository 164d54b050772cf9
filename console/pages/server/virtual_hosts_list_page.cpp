#include "console/pages/server/virtual_hosts_list_page.h"

#include "console/backup/model/esx_server.h"
#include "console/controller/snapin_item.h"
#include "console/model/configuration_manager.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/options/options_view.h"

namespace {
constexpr const char* kCaptionKey = "IDS_CONSOLE_PAGE_VIRTUAL_HOSTS_LIST_CAPTION";
}  // namespace

VirtualHostsListPage::VirtualHostsListPage() : DockedListPage(kPageId) {
  caption_ = GetLocalizationManager().GetText(kCaptionKey);
}

VirtualHostsListPage::~VirtualHostsListPage() { Destroy(); }

bool VirtualHostsListPage::Create(ui::Window* parent) {
  if (!CreatePage(parent, "VirtualHostsListPage", list_)) return false;
  list_.SetController(this);
  const OptionsView& options = GetConfigurationManager().GetViewOptions();
  if (ui::DockingPane* pane = CreateBottomPane(options.GetPaneHeight())) machine_.Create(pane);
  return true;
}

void VirtualHostsListPage::SetItem(const SharedPtr<SnapinItem>& item, const SharedPtr<SnapinItem>&, bool) {
  item_ = item;
  list_.SetItem(item);
  // No machine to choose: the view empties (the list tells nobody of an empty list).
  if (list_.GetItemCount() == 0) machine_.SetItem({}, {}, false);
}

void VirtualHostsListPage::UpdateItem(const SharedPtr<SnapinItem>&) {
  // With no machine chosen a refresh changes nothing.
  if (list_.GetSelectedItem().Get() != nullptr) RelistKeepingChoice();
}

bool VirtualHostsListPage::IsPageHidden() const {
  if (item_.Get() == nullptr || item_->GetKind() != SnapinItem::kEsxServer) return false;
  const SharedPtr<ESXServer>& server = item_->GetESXServer();
  return server.Get() != nullptr && server->IsConnected();
}

void VirtualHostsListPage::OnSelectionChanged(int) { machine_.SetItem(list_.GetSelectedItem(), {}, false); }

void VirtualHostsListPage::Localize() {
  caption_ = GetLocalizationManager().GetText(kCaptionKey);
  list_.Localize();
  machine_.Localize();
}

#include "console/pages/storage/cluster_general_page.h"

#include "console/controller/snapin_item.h"
#include "console/model/configuration_manager.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/options/options_view.h"

namespace {
constexpr ui::Size kClusterScrollSize{730, 490};
constexpr int kReportFontHeight = 18;
}  // namespace

ClusterGeneralPage::ClusterGeneralPage() { Localize(); }

ClusterGeneralPage::~ClusterGeneralPage() { Destroy(); }

bool ClusterGeneralPage::Create(ui::Window* parent) {
  if (!ui::ScrollView::Create(parent, kPageId, "ClusterGeneralPage", "", ui::Rect{}, 0)) return false;
  SetScrollSizes(kClusterScrollSize);
  if (!report_.Create(this, kReportId, ui::Rect::FromSize(0, 0, 10, 10))) return false;
  report_.SetTextFont({GetConfigurationManager().GetViewOptions().GetFontName(), kReportFontHeight, 400});
  return true;
}

void ClusterGeneralPage::SetItem(const SharedPtr<SnapinItem>& item, const SharedPtr<SnapinItem>&, bool) {
  item_ = item;
  Reload();
}

void ClusterGeneralPage::UpdateItem(const SharedPtr<SnapinItem>&) { Reload(); }

void ClusterGeneralPage::Localize() {
  SetPageTitle(GetLocalizationManager().GetText("IDS_CONSOLE_PAGE_CLUSTER_GENERAL_CAPTION"));
}

void ClusterGeneralPage::Reload() {
  if (!report_.IsCreated()) return;
  report_.Clear(false);
  report_.SetItem(item_);
  report_.Populate();
}

void ClusterGeneralPage::OnSize(int width, int height) {
  ScrollView::OnSize(width, height);
  if (report_.IsCreated() && width > 0 && height > 0) report_.Resize(width, height);
}

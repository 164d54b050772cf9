#pragma once

#include <string>

#include "console/pages/storage/clusters_report_ctrl.h"
#include "console/shell/panes/titled_page.h"
#include "platform/ui/window/scroll_view.h"

// The "General" tab of a cluster and of its storages and servers folders (page 4083; one page
// serves the three): the clusters report over the whole page, reloaded from the model at every
// SetItem and UpdateItem. UI thread; the details view owns it.
class ClusterGeneralPage : public TitledPage<ui::ScrollView, 4083> {
 public:
  static constexpr int kReportId = 4084;

  ClusterGeneralPage();
  ~ClusterGeneralPage() override;

  bool Create(ui::Window* parent);

  // IConsoleSnapInView.
  void SetItem(const SharedPtr<SnapinItem>& item, const SharedPtr<SnapinItem>& context, bool force) override;
  void UpdateItem(const SharedPtr<SnapinItem>& item) override;
  void Localize() override;

  ClustersReportCtrl& report() { return report_; }
  const SharedPtr<SnapinItem>& item() const { return item_; }

 protected:
  void OnSize(int width, int height) override;

 private:
  void Reload();

  ClustersReportCtrl report_;
  SharedPtr<SnapinItem> item_;
};

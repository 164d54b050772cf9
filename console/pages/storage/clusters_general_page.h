#pragma once

#include "console/pages/storage/one_task_page.h"

// The "General" tab of the clusters root (page 4082): one task link, "Create new Cluster", that
// runs the controller's cluster creation (its wizard; a cancelled or refused one changes nothing).
class ClustersGeneralPage : public OneTaskPage {
 public:
  static constexpr int kPageId = 4082;
  static constexpr int kTasksId = 4081;
  static constexpr unsigned kCreateClusterCommand = 33969;
  static constexpr unsigned kCreateClusterIcon = 34113;

  ClustersGeneralPage();

 protected:
  void RunTask() override;
};

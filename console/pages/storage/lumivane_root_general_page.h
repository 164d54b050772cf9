#pragma once

#include "console/pages/storage/one_task_page.h"

// The "General" tab of the servers root and of the backup root (page 1136): one task pane,
// "Common Tasks", whose one link "Add Server" runs the controller's add-server command.
class LumivaneRootGeneralPage : public OneTaskPage {
 public:
  static constexpr int kPageId = 1136;
  static constexpr int kTasksId = 1159;
  static constexpr unsigned kAddServerCommand = 32808;
  static constexpr unsigned kAddServerIcon = 257;

  LumivaneRootGeneralPage();

 protected:
  void RunTask() override;
};

/*
 * Supplies the ids, text keys, command and icon for a one-link page and hands its click to the
 * front controller.
 */
#include "console/pages/storage/lumivane_root_general_page.h"

#include "console/controller/console_front_controller.h"

LumivaneRootGeneralPage::LumivaneRootGeneralPage()
    : OneTaskPage({kPageId, kTasksId, "LumivaneRootGeneralPage", "IDS_CONSOLE_PAGE_ROOT_GENERAL_CAPTION",
                   "IDS_CONSOLE_PAGE_ROOT_GENERAL_TASKS_HEADER", "IDS_CONSOLE_PAGE_ROOT_GENERAL_TASK_ADD_LVS",
                   "IDS_CONSOLE_PAGE_ROOT_GENERAL_TASK_ADD_LVS_DES", kAddServerCommand, kAddServerIcon}) {}

// Without a front controller the click does nothing.
void LumivaneRootGeneralPage::RunTask() {
  if (ConsoleFrontController* controller = GetFrontController()) controller->AddServers();
}

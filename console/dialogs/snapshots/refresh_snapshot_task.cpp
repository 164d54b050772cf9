/*
 * Hands one refresh message to the stored window each time it runs, and returns without waiting
 * for an answer.
 */
#include "console/dialogs/snapshots/refresh_snapshot_task.h"

#include "platform/ui/window/window.h"

RefreshSnapshotTask::RefreshSnapshotTask(const SharedPtr<SchedulerTimeObject>& timeObject, ui::WindowHandle window)
    : SchedulerTask(timeObject), window_(window) {}

void RefreshSnapshotTask::Run() { ui::Window::Post(window_, kRefreshMessage, 0, 0); }

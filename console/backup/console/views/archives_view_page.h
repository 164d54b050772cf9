#pragma once

#include "console/backup/console/views/archive_properties_view_ctrl.h"
#include "console/backup/console/views/archives_list_ctrl.h"
#include "console/shell/panes/console_controls_view_controller.h"
#include "platform/ui/window/window.h"

// The frame of a machine's archives: the archives list above, the selected archive's
// properties below (a third of the height). The properties follow the list's selection; a
// controller set on the list after creation takes that role instead. UI thread.
class ArchivesViewPage : public ui::Window, public IConsoleControlsViewController {
 public:
  static constexpr int kListId = 101;
  static constexpr int kPropertiesId = 102;

  ArchivesViewPage() = default;
  ~ArchivesViewPage() override;

  // Creates the frame visible in `parent` at (0, 0, 100, 100) with its two controls.
  bool Create(ui::Window* parent);
  ArchivesListCtrl* GetArchivesList() { return &list_; }
  ArchivePropertiesViewCtrl* GetPropertiesCtrl() { return &properties_; }
  void Localize();

  void OnControlEvent(int code, const SharedPtr<SnapinItem>& item) override;

 protected:
  intptr_t WindowProc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

 private:
  void Layout();

  ArchivesListCtrl list_;
  ArchivePropertiesViewCtrl properties_;
};

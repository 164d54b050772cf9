#pragma once

#include <cstdint>

#include "platform/ui/images/image_manager.h"
#include "platform/ui/report/report_control.h"
#include "platform/ui/window/messages.h"

class VerificationTasksListCtrlRecord;

// The list of a wizard's verification step: one row per task (VerificationTasksListCtrlRecord)
// with its state's icon, the running one in bold. The list runs nothing: the wizard control
// fills it, and the task runner, on its own thread, sends kFocusRecordMessage with a record
// before it starts that task and posts kRepopulateMessage after each change of a record's
// state; only then does the list show the change, on the UI thread.
class VerificationTasksListCtrl : public ui::ReportControl {
 public:
  // No parameters: the rows are rebuilt from the records' states. Returns 0.
  static constexpr uint32_t kRepopulateMessage = ui::msg::kApp + 1;
  // lparam: a record of this list, which becomes the focused row (0 or a record not in the
  // list: nothing). Returns 0.
  static constexpr uint32_t kFocusRecordMessage = ui::msg::kApp + 2;

  VerificationTasksListCtrl();
  ~VerificationTasksListCtrl() override;

  // A child of `parent` without a header, its one column as wide as the list.
  bool Create(ui::Window* parent, int id, const ui::Rect& rect);

  // UI thread: appends a row (shown after Populate) and returns it.
  VerificationTasksListCtrlRecord* AddTask(std::unique_ptr<VerificationTasksListCtrlRecord> record);

  intptr_t WindowProc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

 private:
  void Repopulate();
  ui::ImageManager icons_;
};

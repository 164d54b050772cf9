#pragma once

#include <string>

#include "platform/ui/report/report_control.h"

class TargetListRecord;

// The markup list of a target's panels: one row per device, permission or session. The links
// of a permission or session row show on one row only: the row under the pointer, or (once
// FollowPointer(false)) the row last clicked. Kind "permission" or "initiator" names what it
// lists. UI thread; its panel or page owns it.
class TargetListItems : public ui::ReportControl {
 public:
  TargetListItems();

  bool Create(ui::Window* parent, int id, const ui::Rect& rect);
  void SetKind(const std::string& kind) { kind_ = kind; }
  const std::string& kind() const { return kind_; }
  // 5 and the height of every row (25 for a row without text).
  int GetContentHeight() const;
  // The rows again; no row keeps its links shown.
  void Populate();
  // Shows the links of the row under `point` and hides those of the row the pointer left
  // (nothing while the links do not follow the pointer).
  void OnPointerMoved(ui::Point point);
  void FollowPointer(bool follow) { followPointer_ = follow; }
  // Shows the links of `row` and hides those shown before; a row out of range hides them.
  void ShowLinksOf(int row);
  // False clears the selection; true changes nothing.
  void SetActive(bool active);
  // The height of the first row; 0 without rows.
  int GetFirstRowHeight() const;

 private:
  TargetListRecord* RecordOfRow(int row) const;

  std::string kind_;
  TargetListRecord* shown_ = nullptr;
  bool followPointer_ = true;
};

#pragma once

#include <string>

#include "platform/ui/report/report_control.h"

class TargetListRecord;

// The markup list of a target's panels: one row per permission or session, each row's links
// shown only while the pointer is over it. Kind "permission" or "initiator" names what it
// lists. UI thread; its panel owns it.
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
  // Shows the links of the row under `point` and hides those of the row the pointer left.
  void OnPointerMoved(ui::Point point);

 private:
  TargetListRecord* RecordOfRow(int row) const;

  std::string kind_;
  TargetListRecord* hovered_ = nullptr;
};

#pragma once

#include <string>

#include "foundation/memory/shared_ptr.h"
#include "platform/ui/report/report_control.h"
#include "platform/ui/report/report_record.h"

class Target;

// One target of a targets group's list: its alias over its name in grey, as markup in the one
// cell, both escaped first (a name is text, never markup). The cell's plain text is the name.
class TargetsGroupListRecord : public ui::ReportRecord {
 public:
  TargetsGroupListRecord(const SharedPtr<Target>& target, uint32_t icon);

  // The cell's markup from the escaped alias and name, in the console's font.
  void BuildMarkup();
  const SharedPtr<Target>& GetTarget() const { return target_; }
  const std::string& alias() const { return alias_; }
  const std::string& name() const { return name_; }
  // The row's height as its page measured it; 0 until then.
  int row_height = 0;

 private:
  std::string alias_;
  std::string name_;
  SharedPtr<Target> target_;
  uint32_t icon_;
};

// The list of a targets group's page, one TargetsGroupListRecord a row (the report control
// selects the row under a right press before it tells the page). UI thread; the page owns it.
class TargetsListCtrl : public ui::ReportControl {
 public:
  static constexpr int kRowWidth = 752;
  // The target of a shown row; empty for none.
  SharedPtr<Target> TargetOfRow(int row) const;
};

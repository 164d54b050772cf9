#pragma once

// The report control of the navigation tree: one tree column, and the register of the root
// records (the servers root, the backup root, the clusters container) looked up by kind.

#include <vector>

#include "platform/ui/report/report_control.h"

class LVConsoleTreeCtrlRecord;

// Contract as ui::ReportControl; UI thread. The register only grows: root records are never
// removed while the control lives.
class LVConsoleTreeCtrl : public ui::ReportControl {
 public:
  // Appends `record` to the register when its kind is one of the roots'.
  void RegisterRoot(LVConsoleTreeCtrlRecord* record);
  // The first registered root record of `kind`, or null.
  LVConsoleTreeCtrlRecord* FindTopRecord(int kind) const;
  bool IsRegisteredRoot(const LVConsoleTreeCtrlRecord* record) const;

 private:
  std::vector<LVConsoleTreeCtrlRecord*> roots_;
};

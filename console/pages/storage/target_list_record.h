#pragma once

#include <string>

#include "platform/ui/report/report_record.h"

// A row of a target's markup list: one cell whose markup the record builds, with links that
// show only while the pointer is over the row. Every outside text is escaped before it enters
// the markup. UI thread.
class TargetListRecord : public ui::ReportRecord {
 public:
  // The row's markup with its links shown or collapsed.
  virtual std::string RowMarkup(bool linksShown) const = 0;
  // Builds the row's markup again with its links shown or collapsed.
  void BuildMarkup(bool linksShown = false);
  bool links_shown() const { return linksShown_; }

 private:
  bool linksShown_ = false;
};

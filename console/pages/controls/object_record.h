// A report row's record that keeps the model object the row shows, so that a row and its object
// stay together in every sort order. Header-only.
#pragma once

#include "foundation/memory/shared_ptr.h"
#include "platform/ui/report/report_control.h"
#include "platform/ui/report/report_record.h"

template <class Object>
class ObjectRecord : public ui::ReportRecord {
 public:
  explicit ObjectRecord(const SharedPtr<Object>& object) : object_(object) {}
  const SharedPtr<Object>& object() const { return object_; }

  // The object of `list`'s shown row `row`; empty for no such row or a record of another kind.
  static SharedPtr<Object> OfRow(const ui::ReportControl& list, int row) {
    const ui::ReportRow* shown = list.GetRow(row);
    const auto* record = shown != nullptr ? dynamic_cast<const ObjectRecord*>(shown->record) : nullptr;
    return record != nullptr ? record->object() : SharedPtr<Object>();
  }

 private:
  SharedPtr<Object> object_;
};

#pragma once

// One row of the navigation tree: the item it shows and what its line of markup is built from.

#include <string>

#include "foundation/memory/shared_ptr.h"
#include "platform/ui/report/report_record.h"

class SnapinItem;

// A record of the tree control with one item (its text empty) that carries the row's markup and
// icon. Owned by the control (top level) or its parent record. UI thread.
class LVConsoleTreeCtrlRecord : public ui::ReportRecord {
 public:
  // The look of the row's text.
  struct TextStyle {
    const char* fontSize;
    const char* margin;
  };
  // Rows of the two roots, and every other row.
  static constexpr TextStyle kRootStyle = {"16", "Margin='2,5,0,0'"};
  static constexpr TextStyle kRowStyle = {"14", "Margin='2,7,0,0'"};
  // The text colour of a device attached to no target and belonging to no other device.
  static constexpr const char* kGreyedForeground = "Foreground='#86909c'";

  LVConsoleTreeCtrlRecord(int kind, int markupKind, SharedPtr<SnapinItem> item);

  int kind() const { return kind_; }
  int markup_kind() const { return markupKind_; }
  const std::string& caption() const { return caption_; }
  const std::string& status_text() const { return statusText_; }
  int image_index() const { return imageIndex_; }
  const SharedPtr<SnapinItem>& item() const { return item_; }
  void SetItem(SharedPtr<SnapinItem> item) { item_ = std::move(item); }

  // Stores the three values; the caption is the item's own text, unescaped.
  void SetTexts(std::string caption, std::string statusText, int imageIndex);
  // Gives the record's item the row's markup (text in `fontFamily`, the caption escaped) and the
  // image index as its icon (index + 1, 0 for none).
  void BuildMarkup(const std::string& fontFamily);

 private:
  int kind_;
  int markupKind_;
  std::string caption_;
  std::string statusText_;
  int imageIndex_ = -1;
  SharedPtr<SnapinItem> item_;
};

// Whether a device row is drawn greyed: the device is no SPTI device and has neither a target
// nor a parent device.
bool IsUnattachedDevice(const SnapinItem& item);

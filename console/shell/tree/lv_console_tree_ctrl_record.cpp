/*
 * Turns an item's caption, state text and image index into the markup and icon of one tree row.
 * The constructor adds the cell, SetTexts stores the values and BuildMarkup writes them into that
 * cell, so BuildMarkup has to run after SetTexts for a change to reach the row. IsUnattachedDevice
 * decides whether a device's text is grey.
 */
#include "console/shell/tree/lv_console_tree_ctrl_record.h"

#include "console/controller/snapin_item.h"
#include "console/model/device.h"
#include "platform/ui/markup/escape.h"

LVConsoleTreeCtrlRecord::LVConsoleTreeCtrlRecord(int kind, int markupKind, SharedPtr<SnapinItem> item)
    : kind_(kind), markupKind_(markupKind), item_(std::move(item)) {
  AddItem();
}

void LVConsoleTreeCtrlRecord::SetTexts(std::string caption, std::string statusText, int imageIndex) {
  caption_ = std::move(caption);
  statusText_ = std::move(statusText);
  imageIndex_ = imageIndex;
}

void LVConsoleTreeCtrlRecord::BuildMarkup(const std::string& fontFamily) {
  const bool root = markupKind_ == SnapinItem::kServersRoot || markupKind_ == SnapinItem::kBackupRoot;
  const TextStyle& style = root ? kRootStyle : kRowStyle;
  std::string foreground;
  std::string suffix;
  if (markupKind_ == SnapinItem::kDevice) {
    if (item_.Get() != nullptr && IsUnattachedDevice(*item_)) foreground = kGreyedForeground;
    // A caption disk1 with the state text Off reads "disk1 (Off)"; without a state text the
    // brackets are left out too.
    if (!statusText_.empty()) suffix.append("(").append(ui::markup::EscapeText(statusText_)).append(")");
  }
  // Every text here is outside text (names from the server, a translation, a face name): each
  // is escaped, so that none can add an element or an attribute.
  std::string markup = "<StackPanel Height='25'>";
  markup.append("<TextBlock ")
      .append(style.margin)
      .append(" FontSize='")
      .append(style.fontSize)
      .append("' FontFamily='")
      .append(ui::markup::EscapeText(fontFamily))
      .append("' ")
      .append(foreground)
      .append(" >")
      .append(ui::markup::EscapeText(caption_))
      .append(" ")
      .append(suffix)
      .append("</TextBlock></StackPanel>");
  ui::ReportRecordItem* cell = GetItem(0);
  if (cell == nullptr) return;
  cell->text = caption_;
  cell->markup = std::move(markup);
  cell->icon = imageIndex_ >= 0 ? static_cast<uint32_t>(imageIndex_) + 1 : 0;
}

// All the conditions must hold: a device whose type contains SPTI anywhere is not greyed even with
// no target and no parent, and an item without a device gives false.
bool IsUnattachedDevice(const SnapinItem& item) {
  const SharedPtr<Device>& device = item.GetDevice();
  return device.Get() != nullptr && device->GetDeviceType().find("SPTI") == std::string::npos &&
         device->GetTargetName().empty() && device->GetParent().empty();
}

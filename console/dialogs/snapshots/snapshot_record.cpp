/*
 * Copies what a row shows out of a snapshot at construction, and later turns these copies into
 * markup on the row's first item. A change of status updates the fields and the icon but not
 * markup already built, so BuildMarkup has to run again after it. The height is computed apart
 * from the markup, from the same status lookup and the same tests for empty texts, so a line added
 * to one must be added to the other. The date and shortening helpers hold no state.
 */
#include "console/dialogs/snapshots/snapshot_record.h"

#include "console/model/configuration_manager.h"
#include "console/model/snapshot.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/options/options_view.h"
#include "foundation/text/format_text.h"
#include "foundation/text/number_text.h"
#include "foundation/text/time_text.h"
#include "platform/ui/markup/escape.h"

namespace {

std::string RowText(const char* key) { return GetLocalizationManager().GetText(key); }
std::string RowEscaped(const std::string& text) { return ui::markup::EscapeText(text); }

// The status line's colour and text key, for status 1 to 5.
struct StatusLine {
  // Both pointers are null when a status has no line; callers test `key` before using either.
  // Otherwise they point to string literals, which need no owner.
  const char* colour;
  const char* key;
};

// `failedOperation` matters for a failed status alone: 2 picks the deletion's message, any other
// value, 0 included, the creation's.
StatusLine StatusLineOf(int status, int failedOperation) {
  switch (status) {
    case SnapShot::kCreating: return {"#909090", "IDS_ERR_CREATING_SNAPSHOT_IN_PROGRESS"};
    case SnapShot::kFailed:
      return {"#640000", failedOperation == 2 ? "IDS_ERR_MSG_DELETE_SNAPSHOT_FAILED" : "IDS_ERR_MSG_CREATE_SNAPSHOT_FAILED"};
    case SnapShot::kDeleting: return {"#909090", "IDS_ERR_CREATING_SNAPSHOT_DELETING"};
    case SnapShot::kMounting: return {"#909090", "IDS_SNAPSHOT_STATE_MOUNTING_DESCRIPTION"};
    case SnapShot::kMounted: return {"#909090", "IDS_SNAPSHOT_STATE_MOUNTED_DESCRIPTION"};
    default: return {nullptr, nullptr};
  }
}

// Type 4 gives kind 1, type 8 gives kind 2, and every other type the plain kind 0.
int KindOf(int32_t type) { return type == 4 ? 1 : type == 8 ? 2 : 0; }

}  // namespace

std::string SnapshotDateText(const std::string& date) {
  // The dates the calendar can show (years 1601 to 30827); any other a server gives counts as 0.
  constexpr int64_t kEarliest = -11644473600, kLatest = 910692730085;
  // Compared in 64 bits, because the latest date allowed is far above what 32 bits hold. One
  // second past it, 910692730086, is shown as second 0.
  const int64_t seconds = StrToInt64(date, 0);
  return FormatLocalDateTime(seconds < kEarliest || seconds > kLatest ? 0 : seconds);
}

// Counts characters but cuts at a byte position. With length 2, an "a", a two-byte letter and a
// "b" are cut at byte 3, where the "b" starts, so the two-byte letter stays whole.
std::string ShortenedText(const std::string& text, size_t length) {
  size_t characters = 0;
  for (size_t at = 0; at < text.size(); ++at) {
    // A byte that starts a character (not a continuation byte 10xxxxxx).
    if ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) continue;
    // Tested when a further character starts, so a text of exactly `length` characters is returned
    // without dots.
    if (characters == length) return text.substr(0, at) + "...";
    ++characters;
  }
  return text;
}

SnapshotRecord::SnapshotRecord() = default;

SnapshotRecord::SnapshotRecord(const SharedPtr<SnapShot>& snapshot, uint32_t iconId) : iconId_(iconId) {
  // Added before the null check, so that a row without a snapshot has its first item too.
  AddItem("");
  if (snapshot.Get() == nullptr) return;
  dateText_ = SnapshotDateText(snapshot->GetDate());
  // An unnamed snapshot gets a name made from its id, so that its row can still be told from
  // others.
  name_ = snapshot->GetName().empty()
              ? GetLocalizationManager().FormatText("IDS_SNAPSHOT_DISPLAYABLE_NAME_TEMPLATE", snapshot->GetId())
              : snapshot->GetName();
  descriptionText_ = snapshot->GetDescription();
  // On a remote snapshot "Daily" becomes "Daily. " and the note; an empty description becomes the
  // note alone, without the separator.
  if (!snapshot->IsLocal()) {
    if (!descriptionText_.empty()) descriptionText_ += ". ";
    descriptionText_ += RowText("IDS_SNAPSHOT_DESCR_REMOTE");
  }
  isProtected_ = snapshot->IsProtected();
  status_ = GetSnapshotStatus(snapshot);
  kind_ = KindOf(snapshot->GetType());
  // Comes after status and kind, which the choice reads. An icon given by the caller is kept.
  if (iconId_ == 0) iconId_ = ChooseIcon(status_, kind_, snapshot->IsLocal());
  // The plain name, not escaped; the escaped form goes into the item's markup.
  GetItem(0)->text = name_;
}

std::unique_ptr<SnapshotRecord> SnapshotRecord::ForDevice(const std::string& deviceName) {
  auto row = std::make_unique<SnapshotRecord>();
  // Tells the other methods to use the device's layout and fixed height; status, kind and texts
  // other than the name keep their defaults.
  row->isDeviceRow_ = true;
  row->name_ = deviceName;
  row->AddItem(deviceName);
  return row;
}

// A status outweighs the kind: a local snapshot of kind 1 that failed gets 426, and 428 once it
// has no status.
uint32_t SnapshotRecord::ChooseIcon(int status, int kind, bool local) {
  switch (status) {
    case SnapShot::kCreating: return local ? 427 : 34150;
    case SnapShot::kFailed: return local ? 426 : 34151;
    case SnapShot::kDeleting: return local ? 429 : 34152;
    case SnapShot::kMounting: return local ? 431 : 34153;
    case SnapShot::kMounted: return local ? 432 : 34154;
    default: break;
  }
  if (kind == 1) return local ? 428 : 33821;
  if (kind == 2) return local ? 433 : 34149;
  return local ? 418 : 34147;
}

// A snapshot with date and description takes 6 + 20 + 17 + 17 = 60 pixels, and 80 with a status
// line.
int SnapshotRecord::GetMarkupHeight() const {
  // The name's and the status's lines are 14 points high, the date's and the description's 12.
  constexpr int kLargeLine = 20, kSmallLine = 17, kMargin = 6;
  if (isDeviceRow_) return kDeviceRowHeight;
  int height = kMargin + kLargeLine;
  if (StatusLineOf(status_, failedOperation_).key != nullptr) height += kLargeLine;
  if (!dateText_.empty()) height += kSmallLine;
  if (!descriptionText_.empty()) height += kSmallLine;
  return height;
}

// The kind is left as it was, so a return to status 0 brings back the icon of that kind.
void SnapshotRecord::SetStatus(int status, int failedOperation) {
  status_ = status;
  failedOperation_ = failedOperation;
  iconId_ = ChooseIcon(status_, kind_, true);
}

void SnapshotRecord::BuildMarkup(unsigned deviceKind) {
  // A row made by the default constructor has no item yet, and the markup is stored on item 0.
  if (GetItemCount() == 0) AddItem("");
  const std::string font = RowEscaped(GetConfigurationManager().GetViewOptions().GetFontName());
  const bool mirrored = deviceKind == kMirroredDeviceKind;
  std::string m = "<StackPanel><Grid><Grid.ColumnDefinitions><ColumnDefinition Width='Auto'/>";
  // 580 and 70 add up to the 650 of the single column, so rows are equally wide for both device
  // kinds.
  m += mirrored ? "<ColumnDefinition Width='580'/><ColumnDefinition Width='70'/>" : "<ColumnDefinition Width='650'/>";
  m += "</Grid.ColumnDefinitions><StackPanel Grid.Column = '0'>";
  if (isDeviceRow_) {
    // The device's icon is set on the item and not drawn in the markup, so the first column closes
    // empty.
    GetItem(0)->icon = kDeviceIcon;
    m += "</StackPanel>";
    m += FormatText("<StackPanel TextBlock.FontFamily='%s' Grid.Column = '1'>", font.c_str());
    m += FormatText("<TextBlock Margin='5, 10, 0, 0' VerticalAlignment='Center' TextWrapping='Wrap' "
                    "FontSize='14'>%s</TextBlock>",
                    RowEscaped(name_).c_str());
  } else {
    // Mounting and mounted snapshots keep a black name; their state shows in the grey status line
    // alone.
    const char* nameColour = status_ == SnapShot::kCreating || status_ == SnapShot::kDeleting ? "#909090"
                             : status_ == SnapShot::kFailed                                   ? "#640000"
                                                                                               : "Black";
    const char* detailColour = "#646464";
    m += FormatText("<Image Margin='5, 5, 0, 0' Source ='%u'/>", iconId_);
    m += "</StackPanel>";
    m += FormatText("<StackPanel TextBlock.FontFamily='%s' Grid.Column = '1'>", font.c_str());
    m += FormatText("<TextBlock Margin='5, 0, 0, 0' Foreground='%s' VerticalAlignment='Center' "
                    "TextWrapping='Wrap' FontSize='14'>%s</TextBlock>",
                    nameColour, RowEscaped(name_).c_str());
    if (const StatusLine line = StatusLineOf(status_, failedOperation_); line.key != nullptr) {
      m += FormatText("<TextBlock Margin='5, 0, 0, 0' Foreground='%s' VerticalAlignment='Center' "
                      "TextWrapping='Wrap' FontSize='14'> ( %s )</TextBlock>",
                      line.colour, RowEscaped(RowText(line.key)).c_str());
    }
    if (!dateText_.empty()) {
      m += FormatText("<TextBlock Margin='5, 0, 0, 0' Foreground='%s' VerticalAlignment='Center' "
                      "FontSize='12'>%s %s</TextBlock>",
                      detailColour, RowEscaped(RowText("IDS_SNAPSHOT_CREATION_DATE")).c_str(), RowEscaped(dateText_).c_str());
    }
    if (!descriptionText_.empty()) {
      // Cut before escaping, so that no entity is cut in two.
      m += FormatText("<TextBlock Margin='5, 0, 0, 0' Foreground='%s' VerticalAlignment='Center' "
                      "FontSize='12'>%s</TextBlock>",
                      detailColour, RowEscaped(ShortenedText(descriptionText_, kRowDescriptionLength)).c_str());
    }
    // Ends the text column and opens the third one, so that the shared ending below closes exactly
    // one open panel in either case.
    if (mirrored) {
      m += "</StackPanel>";
      m += FormatText("<StackPanel TextBlock.FontFamily='%s' Grid.Column = '2'>", font.c_str());
      if (isProtected_) m += FormatText("<Image Margin='5, 5, 0, 0' Source ='%u'/>", kProtectedIcon);
      m += "<TextBlock Margin='2, 0, 0, 0' FontSize='10'></TextBlock>";
    }
  }
  m += "</StackPanel></Grid></StackPanel>";
  // Replaces earlier markup, so the method may be called again after a change.
  GetItem(0)->markup = m;
}

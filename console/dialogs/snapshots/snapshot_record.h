#pragma once

#include <cstdint>
#include <string>

#include "foundation/memory/shared_ptr.h"
#include "platform/ui/report/report_record.h"

class SnapShot;

// One row of the snapshot manager's tree: a snapshot (its name, creation date, description,
// display status and icon), or the device itself as the first row. The row keeps its texts as
// they are and draws them, escaped, as markup in its first item (BuildMarkup). UI thread; the
// tree owns its rows.
class SnapshotRecord : public ui::ReportRecord {
 public:
  // Icons of the device kind's third column and of the rows' rule.
  static constexpr uint32_t kProtectedIcon = 434;
  // The number under which the tree's image list holds the device's own icon.
  static constexpr uint32_t kDeviceIcon = 1;
  static constexpr unsigned kMirroredDeviceKind = 11121;
  // The longest description a row shows whole; a longer one is cut and followed by "...".
  static constexpr size_t kRowDescriptionLength = 56;
  static constexpr int kDeviceRowHeight = 36;

  // An empty row.
  SnapshotRecord();
  // The row of `snapshot`; `iconId` 0 chooses the icon by the row's rule (ChooseIcon).
  SnapshotRecord(const SharedPtr<SnapShot>& snapshot, uint32_t iconId);
  // The device row, showing `deviceName`.
  static std::unique_ptr<SnapshotRecord> ForDevice(const std::string& deviceName);

  // Stores the status (0..5, SnapShot::Status) and the failed operation (2: the deletion
  // failed) and chooses the icon again as for a local snapshot.
  void SetStatus(int status, int failedOperation);
  // Builds the row's markup for a device of `deviceKind` and sets it on its first item.
  void BuildMarkup(unsigned deviceKind);

  // The height in pixels the row's markup takes: its lines of text, or the device row's.
  int GetMarkupHeight() const;

  // The icon of the rule: by status first (1 to 5), else by kind (type 4, type 8), else the
  // plain snapshot's; the replica's icon when `local` is false.
  static uint32_t ChooseIcon(int status, int kind, bool local);

  int GetKind() const { return kind_; }
  int GetStatus() const { return status_; }
  uint32_t GetIconId() const { return iconId_; }
  bool IsDeviceRow() const { return isDeviceRow_; }
  bool IsProtected() const { return isProtected_; }
  const std::string& GetName() const { return name_; }
  const std::string& GetDateText() const { return dateText_; }
  const std::string& GetDescriptionText() const { return descriptionText_; }

 private:
  int kind_ = 0;
  int status_ = 0;
  uint32_t iconId_ = 0;
  bool isDeviceRow_ = false;
  bool isProtected_ = false;
  std::string name_, dateText_, descriptionText_;
  int failedOperation_ = 0;
};

// A snapshot's creation date (decimal seconds since 1970, 0 when empty or past what a calendar
// shows) as local time, "YYYY-MM-DD hh:mm:ss".
std::string SnapshotDateText(const std::string& date);
// The first `length` characters of `text` (UTF-8 characters, never a part of one) followed by
// "..." when `text` is longer; `text` itself otherwise.
std::string ShortenedText(const std::string& text, size_t length);

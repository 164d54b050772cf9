#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "console/backup/client/wire_bytes.h"
#include "foundation/memory/shared_ptr.h"

// One event that a backup server pushed (OSQ_STATUS_EVENT_NOTIFICATION): a copy of the record
// and whether the console has shown it. The record: the event kind at 4 (only kind 3 is kept),
// the event's text from 340 to its NUL or the record's end; nothing else is interpreted.
//
// The record never changes after construction; the shown flag may be set and read from any
// thread (the UI thread shows and marks, the delivery thread purges what is marked).
class EventNotification {
 public:
  static constexpr std::size_t kKindOffset = 4;
  static constexpr std::size_t kTextOffset = 340;
  static constexpr uint32_t kKindShown = 3;
  // A record is kept up to this size: a longer one is cut here, so that a server cannot make the
  // console hold more than this for one event. A text this long is no event text any more.
  static constexpr std::size_t kMaxRecordSize = kTextOffset + 64 * 1024;

  // Copies `record` (at most kMaxRecordSize bytes of it).
  explicit EventNotification(backup_wire::Bytes record);
  EventNotification(const EventNotification&) = delete;
  EventNotification& operator=(const EventNotification&) = delete;
  virtual ~EventNotification() = default;

  // The event kind of a record; 0 when it is too short to hold one.
  static uint32_t KindOf(backup_wire::Bytes record);
  // Whether a record reaches into its text, so that there is something to show.
  static bool HasText(backup_wire::Bytes record) { return record.size() > kTextOffset; }

  std::string GetText() const;
  void SetShown(bool shown) { shown_ = shown; }
  bool IsShown() const { return shown_; }
  // The bytes kept.
  std::size_t GetSize() const { return record_.size(); }

 private:
  const std::vector<uint8_t> record_;
  std::atomic<bool> shown_{false};
};

using EventNotificationList = std::vector<SharedPtr<EventNotification>>;

/*
 * Copies a pushed event record, cut at 340 + 65536 = 65876 bytes, and extracts its text from that
 * copy on each call.
 */
#include "console/backup/model/event_notification.h"

#include <algorithm>

EventNotification::EventNotification(backup_wire::Bytes record)
    : record_(record.begin(), record.begin() + static_cast<std::ptrdiff_t>(
                                                   std::min(record.size(), kMaxRecordSize))) {}

uint32_t EventNotification::KindOf(backup_wire::Bytes record) {
  return backup_wire::ReadU32(record, kKindOffset);
}

std::string EventNotification::GetText() const {
  const backup_wire::Bytes record(record_.data(), record_.size());
  // The kept size is the limit, so a text without a NUL ends there.
  return backup_wire::ReadText(record, kTextOffset, record.size());
}

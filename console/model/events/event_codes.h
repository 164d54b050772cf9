#pragma once

#include <cstdint>
#include <span>

// The console's table of server event codes: for each code the message key whose text, a
// printf-style phrase with that many "%s", shows the event, and how many parameters the event's
// parameter text is cut into. The codes fall into groups by their high byte (256 system and
// service, 512 image file, 768 high availability, 1024 mirror, 1280 journal devices, 1536
// deduplication, 1792 replication and log-structured storage, 2304 free-space manager), the
// groups the event rules filter by. Read-only; any thread.
struct EventCodeEntry {
  uint16_t code;
  uint8_t parameterCount;  // 0 to 4
  const char* messageKey;
};

// Every entry, in the table's order; no code occurs twice.
std::span<const EventCodeEntry> EventCodeTable();

// The first entry for `code`, or null when the table has none.
const EventCodeEntry* FindEventCode(uint32_t code);

// The key of the text shown, with the code, for a code the table lacks.
inline constexpr char kUnknownEventKey[] = "IDS_EVENT_UNKNOWN";

// Writing name/value answers into a caller's area: the pair slots come first, the texts they
// point to after them, all in the same area. AnswerCursor walks the slots and the text space;
// AddAnswerPair adds one formatted pair and never writes past the area. Used by one thread at a
// time on the caller's area.
#pragma once

#include <cstdint>

#include "platform/storage_service/plugin_api/name_value.h"

namespace duplane {

struct AnswerCursor {
  ssc::NameValuePair* pair = nullptr;  // the next slot to fill
  char* text = nullptr;                // where the next text goes
  uint32_t remaining = 0;              // bytes left for texts
};

// Clears `length` bytes of `area` and places the texts behind `slots` pair slots. When the slots
// alone do not fit, the cursor has no room (remaining 0) and every AddAnswerPair fails.
AnswerCursor StartAnswer(void* area, uint32_t length, uint32_t slots);

// Formats the name (a format with one 32-bit argument) and the value and writes both at the text
// cursor, pointing the current slot at them and moving on to the next slot. Clears errno first.
// False when formatting fails, or when a text with its terminator does not fit: then nothing of
// that text is written, the remaining space becomes 0 and errno E2BIG.
bool AddAnswerPair(AnswerCursor& cursor, const char* name_format, uint32_t name_argument,
                   const char* value_format, ...) __attribute__((format(printf, 4, 5)));

// The bytes of `area` used up to the cursor's text position.
uint32_t AnswerLength(const void* area, const AnswerCursor& cursor);

}  // namespace duplane

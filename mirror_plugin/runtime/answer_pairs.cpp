#include "mirror_plugin/runtime/answer_pairs.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

#include "mirror_plugin/runtime/errno_values.h"

namespace duplane {
namespace {

// Formats into the text space when the text and its terminator fit; the written text, or null.
const char* PlaceText(AnswerCursor& cursor, const char* format, va_list arguments, bool* failed) {
  va_list measure;
  va_copy(measure, arguments);
  const int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (length < 0) {
    *failed = true;
    return nullptr;
  }
  if (static_cast<uint32_t>(length) >= cursor.remaining) {
    cursor.remaining = 0;
    errno = errno_value::kArgumentTooBig;
    return nullptr;
  }
  char* at = cursor.text;
  std::vsnprintf(at, static_cast<size_t>(length) + 1, format, arguments);
  cursor.text += length + 1;
  cursor.remaining -= static_cast<uint32_t>(length) + 1;
  return at;
}

const char* PlaceFormatted(AnswerCursor& cursor, bool* failed, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const char* text = PlaceText(cursor, format, arguments, failed);
  va_end(arguments);
  return text;
}

}  // namespace

AnswerCursor StartAnswer(void* area, uint32_t length, uint32_t slots) {
  AnswerCursor cursor;
  if (area == nullptr) return cursor;
  std::memset(area, 0, length);
  cursor.pair = static_cast<ssc::NameValuePair*>(area);
  const uint64_t slot_bytes = uint64_t{slots} * sizeof(ssc::NameValuePair);
  if (slot_bytes > length) {
    cursor.text = static_cast<char*>(area) + length;
    return cursor;
  }
  cursor.text = static_cast<char*>(area) + slot_bytes;
  cursor.remaining = length - static_cast<uint32_t>(slot_bytes);
  return cursor;
}

bool AddAnswerPair(AnswerCursor& cursor, const char* name_format, uint32_t name_argument,
                   const char* value_format, ...) {
  errno = 0;
  bool failed = false;
  const char* name = PlaceFormatted(cursor, &failed, name_format, name_argument);
  if (name == nullptr) return false;
  va_list arguments;
  va_start(arguments, value_format);
  const char* value = PlaceText(cursor, value_format, arguments, &failed);
  va_end(arguments);
  if (value == nullptr) return false;
  cursor.pair->name = name;
  cursor.pair->value = value;
  ++cursor.pair;
  return true;
}

uint32_t AnswerLength(const void* area, const AnswerCursor& cursor) {
  return static_cast<uint32_t>(cursor.text - static_cast<const char*>(area));
}

}  // namespace duplane

/*
 * Implements the copying, joining and moving of a text that either owns a heap block or points at
 * its own zero length field. Constructors start in the empty state and then fill it, so a failed
 * or empty copy needs no cleanup. Both assignments end in the same move path, which frees the old
 * block before taking the new one.
 */
#include "mirror_plugin/runtime/string_buf.h"

#include <cstring>
#include <new>
#include <utility>

namespace duplane {

StringBuf::StringBuf(const char* text) : data_(EmptyText()), length_(0) { CopyFrom(text, nullptr); }

StringBuf::StringBuf(const char* first, const char* second) : data_(EmptyText()), length_(0) {
  CopyFrom(first, second);
}

StringBuf::StringBuf(const StringBuf& other) : data_(EmptyText()), length_(0) {
  CopyFrom(other.data_, nullptr);
}

StringBuf::StringBuf(StringBuf&& other) noexcept : data_(EmptyText()), length_(0) {
  TakeFrom(other);
}

StringBuf& StringBuf::operator=(const StringBuf& other) {
  Assign(other.data_);
  return *this;
}

StringBuf& StringBuf::operator=(StringBuf&& other) noexcept {
  // Without this test a self-move would free the text and then find nothing to take.
  if (this != &other) {
    Free();
    TakeFrom(other);
  }
  return *this;
}

void StringBuf::Assign(const char* text) {
  if (text == data_) return;
  // `text` may lie inside the old heap text; copy before freeing.
  StringBuf copy(text);
  *this = std::move(copy);
}

void StringBuf::Free() noexcept {
  if (OwnsMemory()) delete[] data_;
  data_ = EmptyText();
  length_ = 0;
}

void StringBuf::TakeFrom(StringBuf& other) noexcept {
  // An empty source is left alone: its data_ points into the source object itself, and copying
  // that pointer would tie this object to the other's lifetime.
  if (!other.OwnsMemory()) return;
  data_ = other.data_;
  length_ = other.length_;
  other.data_ = other.EmptyText();
  other.length_ = 0;
}

void StringBuf::CopyFrom(const char* first, const char* second) {
  const size_t first_length = first != nullptr ? std::strlen(first) : 0;
  const size_t second_length = second != nullptr ? std::strlen(second) : 0;
  const size_t total = first_length + second_length;
  // The length is kept in an int32_t, so a longer total leaves the object empty, as does a failed
  // allocation below.
  if (total == 0 || total > INT32_MAX) return;
  char* text = new (std::nothrow) char[total + 1];
  if (text == nullptr) return;
  if (first_length != 0) std::memcpy(text, first, first_length);
  if (second_length != 0) std::memcpy(text + first_length, second, second_length);
  text[total] = '\0';
  data_ = text;
  length_ = static_cast<int32_t>(total);
}

}  // namespace duplane

// StringBuf: the plug-in's compact text, a zero-terminated heap copy or, when empty, no
// allocation at all (the empty text is the object's own zero length field). One owner; the
// object is not safe for concurrent use. When memory runs out a text silently becomes empty.
#pragma once

#include <cstdint>

namespace duplane {

class StringBuf {
 public:
  StringBuf() noexcept : data_(EmptyText()), length_(0) {}
  // A copy of `text`; empty for a null or empty text.
  explicit StringBuf(const char* text);
  // `first` followed by `second`; null texts count as empty.
  StringBuf(const char* first, const char* second);
  StringBuf(const StringBuf& other);
  StringBuf(StringBuf&& other) noexcept;
  StringBuf& operator=(const StringBuf& other);
  StringBuf& operator=(StringBuf&& other) noexcept;
  ~StringBuf() { Free(); }

  // Replaces the text with a copy of `text` (null or empty: the empty string). Nothing happens
  // when `text` is this object's own text.
  void Assign(const char* text);
  // Frees a heap text and returns to the empty state.
  void Free() noexcept;

  const char* c_str() const { return data_; }
  int32_t length() const { return length_; }
  bool empty() const { return length_ == 0; }
  // Whether the text lives on the heap (the empty string never does).
  bool OwnsMemory() const { return data_ != EmptyText(); }

 private:
  char* EmptyText() const noexcept {
    return reinterpret_cast<char*>(const_cast<int32_t*>(&length_));
  }
  // Both expect this object to be empty.
  void CopyFrom(const char* first, const char* second);
  void TakeFrom(StringBuf& other) noexcept;

  char* data_;
  int32_t length_;
};

}  // namespace duplane

// The "key=value" text of login and text PDUs: NUL-terminated pairs in a data segment.
// Pure functions and a value type; no shared state.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace storage_service::iscsi {

struct TextKey {
  std::string name;
  std::string value;
};

// Longest key name and value the target accepts (the wire allows 63 and 8192 bytes).
inline constexpr size_t kMaxKeyNameLength = 63;
inline constexpr size_t kMaxKeyValueLength = 8192;

// Splits a data segment into its pairs in order. Empty entries (padding) are skipped. Returns
// false for text that is not a sequence of pairs: an entry without '=', an empty or too long
// name, a name with a character outside letters, digits and ".-+@_", or a too long value.
bool ParseTextKeys(std::span<const uint8_t> data, std::vector<TextKey>* keys);

// Builds the data segment of a response, pair by pair.
class TextWriter {
 public:
  void Add(std::string_view name, std::string_view value);
  const std::string& text() const { return text_; }
  bool empty() const { return text_.empty(); }

 private:
  std::string text_;
};

}  // namespace storage_service::iscsi

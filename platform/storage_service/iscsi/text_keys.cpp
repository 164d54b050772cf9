/*
 * Converts between the NUL-terminated text of a PDU and name and value pairs. ParseTextKeys walks
 * the segment with views and copies only the pairs it accepts, while TextWriter appends to one
 * string in the same layout without checking names or values.
 */
#include "platform/storage_service/iscsi/text_keys.h"

#include <algorithm>

namespace storage_service::iscsi {
namespace {

// Key names are letters, digits and ".-+@_": anything else (a line break above all) would reach
// the service log in messages that name the key.
bool IsKeyName(std::string_view name) {
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '.' || c == '-' || c == '+' || c == '@' || c == '_';
  });
}

}  // namespace

bool ParseTextKeys(std::span<const uint8_t> data, std::vector<TextKey>* keys) {
  std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
  while (!text.empty()) {
    size_t end = text.find('\0');
    std::string_view entry = text.substr(0, end);
    // The last pair may lack its NUL: find then gives npos, the entry is all that is left and the
    // loop ends after it.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (entry.empty()) continue;
    size_t equals = entry.find('=');
    if (equals == std::string_view::npos || equals == 0 || equals > kMaxKeyNameLength ||
        !IsKeyName(entry.substr(0, equals))) {
      // Pairs parsed before the bad entry stay in `keys`.
      return false;
    }
    // Only the first '=' splits, so "A=b=c" has the value "b=c" and "A=" an empty one.
    std::string_view value = entry.substr(equals + 1);
    if (value.size() > kMaxKeyValueLength) return false;
    keys->push_back(TextKey{std::string(entry.substr(0, equals)), std::string(value)});
  }
  return true;
}

void TextWriter::Add(std::string_view name, std::string_view value) {
  text_.append(name);
  text_.push_back('=');
  text_.append(value);
  text_.push_back('\0');
}

}  // namespace storage_service::iscsi

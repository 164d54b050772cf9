#include "mirror_plugin/runtime/base64_reader.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "mirror_plugin/runtime/errno_values.h"
#include "platform/os/base64.h"

namespace duplane {

size_t Base64ValidLength(std::string_view text) {
  size_t run = 0;
  while (run < text.size() && (os::Base64Value(text[run]) >= 0 || text[run] == '=' ||
                               std::isspace(static_cast<unsigned char>(text[run])))) {
    ++run;
  }
  return run;
}

uint8_t* Base64Decode(std::string_view text, uint8_t* buffer, size_t* size) {
  if (text.data() == nullptr || buffer == nullptr || size == nullptr) {
    errno = errno_value::kInvalid;
    return nullptr;
  }
  const std::string_view run = text.substr(0, Base64ValidLength(text));
  if (*size < (run.size() + 3) / 4 * 3) {
    errno = errno_value::kArgumentTooBig;
    return nullptr;
  }
  const size_t padding = run.find('=');
  const os::Base64Rules rules{.skipWhiteSpace = true,
                              .requirePadding = padding == std::string_view::npos};
  const std::optional<std::vector<uint8_t>> bytes = os::Base64Decode(run.substr(0, padding), rules);
  *size = 0;
  if (!bytes) {
    errno = errno_value::kIllegalSequence;
    return nullptr;
  }
  if (!bytes->empty()) std::memcpy(buffer, bytes->data(), bytes->size());
  *size = bytes->size();
  return buffer;
}

}  // namespace duplane

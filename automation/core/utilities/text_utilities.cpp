#include "automation/core/utilities/text_utilities.h"

#include "foundation/network/address_text.h"
#include "platform/os/uuid.h"

namespace lumivanex {

void SplitString(std::string_view text, std::vector<std::string>& parts,
                 std::string_view delimiters) {
  if (text.empty()) return;
  if (delimiters.empty()) {
    parts.emplace_back(text);
    return;
  }
  bool found = false;
  size_t start = text.find_first_not_of(delimiters);
  while (start != std::string_view::npos) {
    const size_t end = text.find_first_of(delimiters, start);
    parts.emplace_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    found = true;
    if (end == std::string_view::npos) break;
    start = text.find_first_not_of(delimiters, end);
  }
  if (!found) parts.emplace_back(text);
}

std::string GetPluginTypeName(std::string_view deviceName) {
  if (deviceName.find("lsfs") != std::string_view::npos) return "lsfs";
  if (deviceName.find("Duplane") != std::string_view::npos) return "Duplane";
  return {};
}

std::string RemoveEvery(std::string_view text, std::string_view piece) {
  if (piece.empty()) return std::string(text);
  std::string kept;
  std::size_t from = 0;
  for (std::size_t at = text.find(piece); at != std::string_view::npos; at = text.find(piece, from)) {
    kept.append(text.substr(from, at - from));
    from = at + piece.size();
  }
  return kept.append(text.substr(from));
}

std::string TapeTypeToText(LUMIVANE_TAPE_TYPE type) {
  if (type < LUMIVANE_TAPE_ULTRIUM_LTO1 || type > LUMIVANE_TAPE_ULTRIUM_LTO6) return "1";
  return std::to_string(type - LUMIVANE_TAPE_ULTRIUM_LTO1 + 1);
}

bool IsIPv4AddressStrict(std::string_view text) {
  std::vector<std::string> parts;
  SplitString(text, parts, ".");
  return parts.size() == 4 && IsIPv4Address(text);
}

bool IsValidSectorSize(int32_t size, std::string& errorText) {
  if (size == 512 || size == 4096) return true;
  errorText =
      "Invalid sector size! Possible values: 512 and 4096(May be incompatible with some clients!)";
  return false;
}

std::string NewDeviceSerialId() {
  const os::Uuid uuid = os::Uuid::NewRandom();
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string serial;
  for (std::size_t i = 0; i < 15; ++i) {
    serial += kDigits[uuid.bytes()[i] >> 4];
    serial += kDigits[uuid.bytes()[i] & 0x0F];
  }
  return serial;
}

}  // namespace lumivanex

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/backup/client/wire_bytes.h"

// StoragePoolPolicy (268 bytes, inside the pool record at 413): keep period in days at 0, keep
// count at 4, policy kind at 8 (the configure-pool wizard sends 2).
struct StoragePoolPolicy : backup_wire::Record<268> {
  static constexpr std::size_t kKeepPeriodOffset = 0;
  static constexpr std::size_t kKeepCountOffset = 4;
  static constexpr std::size_t kKindOffset = 8;

  uint32_t GetKeepPeriod() const { return U32(kKeepPeriodOffset); }
  uint32_t GetKeepCount() const { return U32(kKeepCountOffset); }
  uint32_t GetKind() const { return U32(kKindOffset); }
};

// _ROOTINFO (2481 bytes), the pool record: the payload of OSQ_STORAGE_INFO and what the
// create-pool command sends. Texts are UTF-8.
struct _ROOTINFO : backup_wire::Record<2481> {
  static constexpr std::size_t kIdOffset = 0;
  static constexpr std::size_t kNameOffset = 4;
  static constexpr std::size_t kNameSpan = 128;
  static constexpr std::size_t kPathOffset = 132;
  static constexpr std::size_t kPathSpan = 260;
  static constexpr std::size_t kTypeOffset = 392;
  static constexpr std::size_t kSizeOffset = 396;
  static constexpr std::size_t kUsedSizeOffset = 404;
  static constexpr std::size_t kStateOffset = 412;
  static constexpr std::size_t kPolicyOffset = 413;
  static constexpr std::size_t kDescriptionOffset = 681;
  static constexpr std::size_t kDescriptionSpan = 1024;
  static constexpr std::size_t kFirstPoolTextOffset = 1705;
  static constexpr std::size_t kSecondPoolTextOffset = 1965;
  static constexpr std::size_t kPoolTextSpan = 260;
  static constexpr uint8_t kStateActive = 3;
  static constexpr uint32_t kCreatePolicyKind = 2;

  // The record that the create-pool command sends: every byte zero (the pool word, the state
  // and the keep period too) but name, path, description, keep count and policy kind 2. False,
  // with the record untouched, when a text is no well-formed UTF-8 or does not fit its field
  // whole with its NUL (127, 259 and 1023 bytes); `refusal`, when given, then names the field.
  bool SetForCreation(std::string_view name, std::string_view path, std::string_view description,
                      uint32_t keepCount, std::string* refusal = nullptr);

  // A keep count as the pool wizard's pages type it: the value of its leading decimal digits (0
  // when it starts with none, "12ab" gives 12); nothing when that value does not fit 32 bits.
  static std::optional<uint32_t> ParseKeepCount(std::string_view text);
};

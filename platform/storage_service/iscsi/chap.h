// CHAP with MD5 as iSCSI logins use it: binary values in "0x" hex or "0b" Base64 text, and
// the response MD5(identifier || secret || challenge). Pure functions.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace storage_service::iscsi {

inline constexpr std::string_view kChapAlgorithmMd5 = "5";
inline constexpr size_t kChapChallengeLength = 32;
inline constexpr size_t kChapMaxValueLength = 1024;  // decoded bytes accepted in CHAP_C/CHAP_R

using ChapDigest = std::array<uint8_t, 16>;

// Decodes "0x..." (hex) or "0b..." (Base64); none for anything else or more than
// kChapMaxValueLength bytes.
std::optional<std::vector<uint8_t>> DecodeChapValue(std::string_view text);

// "0x" followed by lower-case hex digits.
std::string EncodeChapHex(std::span<const uint8_t> bytes);

// None when the system's digest failed.
std::optional<ChapDigest> ChapResponse(uint8_t identifier, std::string_view secret,
                                       std::span<const uint8_t> challenge);

// A fresh identifier and challenge from the system's random source; none when it has none.
struct ChapChallenge {
  uint8_t identifier = 0;
  std::array<uint8_t, kChapChallengeLength> challenge{};
};
std::optional<ChapChallenge> MakeChapChallenge();

}  // namespace storage_service::iscsi

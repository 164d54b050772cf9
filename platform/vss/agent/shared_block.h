#pragma once

#include <cstddef>
#include <cstdint>

// The 32-byte block that the snapshot agent shares with the shadow-copy provider: eight 32-bit
// little-endian words, in the mapping kSharedBlockName, beside the two events. The agent writes
// the snapshot identifier, the match words and the commit delay; the provider writes the abort
// flag and its progress and sets the progress event after each write of it. The agent asks for
// an abort by creating the abort event.
namespace vss {

inline constexpr const char* kSharedBlockName = "Global\\FileMappingObjectForVSS";
inline constexpr const char* kProgressEventName = "Global\\ProgressEventObjectForVSS";
inline constexpr const char* kAbortEventName = "Global\\AbortSnapshotEventForVSS";

inline constexpr std::size_t kSharedBlockSize = 32;

// Byte offsets of the words.
inline constexpr std::size_t kSnapshotIdOffset = 0;
inline constexpr std::size_t kAbortRequestedOffset = 4;
inline constexpr std::size_t kMatchAOffset = 16;
inline constexpr std::size_t kMatchBOffset = 20;
inline constexpr std::size_t kProgressOffset = 24;
inline constexpr std::size_t kCommitDelayOffset = 28;

inline std::uint32_t ReadBlockWord(const void* block, std::size_t offset) {
  const auto* bytes = static_cast<const volatile std::uint8_t*>(block) + offset;
  return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
         std::uint32_t{bytes[3]} << 24;
}

inline void WriteBlockWord(void* block, std::size_t offset, std::uint32_t value) {
  auto* bytes = static_cast<volatile std::uint8_t*>(block) + offset;
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace vss

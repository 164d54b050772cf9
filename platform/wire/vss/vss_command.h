// The vendor shadow-copy command (operation 0xF1): one 16-byte CDB that a shadow-copy requester
// sends down a served disk and that the mirrored device sends to its underlying storage. Every
// side that builds or reads one includes this header, so the signature that marks the command
// as ours is the same everywhere. Plain constants and two inline codecs, safe on any thread.
//
// CDB layout:
//   byte 0      operation code 0xF1
//   byte 1      sub-code (kVss*)
//   bytes 2-5   kVssSignature, 32-bit little-endian; a command without it is refused
//   byte 6      signal kind of a requester's signal and prepare (kVssSignal*); else 0
//   byte 7      0
//   bytes 8-11  snapshot id (or 0xFFFFFFFF for "every snapshot"), 32-bit little-endian
//   bytes 12-15 a Windows error code, 32-bit little-endian
#pragma once

#include <cstdint>

namespace vss_protocol {

inline constexpr uint8_t kVssOperationCode = 0xF1;
inline constexpr uint8_t kVssCdbLength = 16;
// "LVSS" read as a little-endian word.
inline constexpr uint32_t kVssSignature = 0x5353564C;

// Offsets in the CDB.
inline constexpr int kVssSubCodeOffset = 1;
inline constexpr int kVssSignatureOffset = 2;
inline constexpr int kVssSignalKindOffset = 6;
inline constexpr int kVssSnapshotIdOffset = 8;
inline constexpr int kVssErrorOffset = 12;

// Sub-codes.
inline constexpr uint8_t kVssCommitSnapshot = 0x01;
inline constexpr uint8_t kVssIsSnapshotNeeded = 0x02;
inline constexpr uint8_t kVssSnapshotInProgress = 0x03;
inline constexpr uint8_t kVssCommitSnapshotImplicitly = 0x04;
inline constexpr uint8_t kVssIsSnapshotsSupported = 0x05;
inline constexpr uint8_t kVssExposeSnapshot = 0x06;
inline constexpr uint8_t kVssHideSnapshot = 0x07;
inline constexpr uint8_t kVssGetLastSnapshotId = 0x09;
inline constexpr uint8_t kVssGetSerialIdOfSnapshot = 0x0A;
inline constexpr uint8_t kVssAbort = 0x0C;
inline constexpr uint8_t kVssPrepareSnapshot = 0x0E;

// Signal kinds in byte 6 of a requester's signal and prepare commands.
inline constexpr uint8_t kVssSignalCommit = 0;
inline constexpr uint8_t kVssSignalAbort = 1;
inline constexpr uint8_t kVssSignalAgentAbort = 2;
inline constexpr uint8_t kVssSignalRelease = 3;

// The snapshot id that names every snapshot (the in-progress notice).
inline constexpr uint32_t kVssAllSnapshots = 0xFFFFFFFF;

// Data lengths of the sub-codes that carry a payload.
inline constexpr uint32_t kVssAnswerWordLength = 4;
inline constexpr uint32_t kVssExposePayloadLength = 320;
inline constexpr uint32_t kVssHidePayloadLength = 44;

// The 32-bit little-endian value at `cdb + offset`.
inline uint32_t VssCdbWord(const uint8_t* cdb, int offset) {
  return static_cast<uint32_t>(cdb[offset]) | static_cast<uint32_t>(cdb[offset + 1]) << 8 |
         static_cast<uint32_t>(cdb[offset + 2]) << 16 |
         static_cast<uint32_t>(cdb[offset + 3]) << 24;
}

inline void PutVssCdbWord(uint8_t* cdb, int offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) cdb[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Fills the 16 bytes of `cdb` with a command of `sub_code`: the opcode, the signature, the
// rest 0.
inline void BuildVssCdb(uint8_t* cdb, uint8_t sub_code) {
  for (int i = 0; i < kVssCdbLength; ++i) cdb[i] = 0;
  cdb[0] = kVssOperationCode;
  cdb[kVssSubCodeOffset] = sub_code;
  PutVssCdbWord(cdb, kVssSignatureOffset, kVssSignature);
}

// True when `cdb` is a shadow-copy command that carries our signature.
inline bool IsSignedVssCdb(const uint8_t* cdb) {
  return cdb[0] == kVssOperationCode && VssCdbWord(cdb, kVssSignatureOffset) == kVssSignature;
}

}  // namespace vss_protocol

#pragma once

#include "console/backup/client/wire_bytes.h"

// The records of a storage pool's archive list. Texts end at their NUL or where the next field
// begins; every text is UTF-8.

// ArchiveMachineRecord (816 bytes): the machine of a machine entry.
struct ArchiveMachineRecord : backup_wire::Record<816> {
  static constexpr std::size_t kNameOffset = 0;
  static constexpr std::size_t kNameSpan = 64;
  static constexpr std::size_t kGuidOffset = 64;
  static constexpr std::size_t kGuidSpan = 320;
  static constexpr std::size_t kIpOffset = 384;
  static constexpr std::size_t kIpSpan = 40;
  static constexpr std::size_t kOsOffset = 424;
  static constexpr std::size_t kOsSpan = 128;
  static constexpr std::size_t kMemoryOffset = 552;
};

// _BASEIMAGEINFO (1352 bytes): one base image.
struct _BASEIMAGEINFO : backup_wire::Record<1352> {
  static constexpr std::size_t kNameOffset = 0;
  static constexpr std::size_t kNameSpan = 64;
  static constexpr std::size_t kPathOffset = 64;
  static constexpr std::size_t kPathSpan = 260;
  static constexpr std::size_t kTypeOffset = 324;
  static constexpr std::size_t kTypeSpan = 128;
  static constexpr std::size_t kMachineKeyOffset = 452;
  static constexpr std::size_t kMachineKeySpan = 256;
  static constexpr std::size_t kCreationOffset = 708;
  static constexpr std::size_t kLastWriteOffset = 772;
  static constexpr std::size_t kTimeSpan = 64;
  static constexpr std::size_t kSizeOffset = 836;
  static constexpr std::size_t kMarkOffset = 844;
  static constexpr std::size_t kCommentOffset = 848;
  static constexpr std::size_t kCommentSpan = 504;
};

// _INCREMENTINFO (1628 bytes): one increment.
struct _INCREMENTINFO : backup_wire::Record<1628> {
  static constexpr std::size_t kNameOffset = 0;
  static constexpr std::size_t kNameSpan = 64;
  static constexpr std::size_t kPathOffset = 64;
  static constexpr std::size_t kPathSpan = 260;
  static constexpr std::size_t kTypeOffset = 904;
  static constexpr std::size_t kTypeSpan = 64;
  static constexpr std::size_t kCreationOffset = 968;
  static constexpr std::size_t kLastWriteOffset = 1032;
  static constexpr std::size_t kTimeSpan = 64;
  static constexpr std::size_t kSizeOffset = 1096;
  static constexpr std::size_t kNumberOffset = 1104;
  static constexpr std::size_t kMarkOffset = 1108;
  static constexpr std::size_t kCommentOffset = 1112;
  static constexpr std::size_t kCommentSpan = 516;
};

// The mark of a record: the four letters "FUIA" (the 32-bit value 0x41495546).
inline constexpr uint32_t kArchiveMark = 0x41495546;

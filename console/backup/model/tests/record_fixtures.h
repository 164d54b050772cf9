#pragma once

// Byte fixtures of the backup server's messages, built field by field at the records' offsets.
#include <cstdint>
#include <string>
#include <vector>

#include "console/backup/client/command_codes.h"
#include "console/backup/client/quarlen_command.h"
#include "console/backup/client/wire_bytes.h"
#include "console/backup/model/archive_records.h"
#include "console/backup/model/volume_info.h"
#include "console/services/localization/localization_manager.h"
#include "platform/os/tests/temp_folder.h"

namespace backup_fixtures {

using Bytes = std::vector<uint8_t>;

inline void Append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

inline Bytes Count(int32_t count) {
  Bytes bytes(4);
  backup_wire::WriteU32(bytes, 0, static_cast<uint32_t>(count));
  return bytes;
}

inline void Text(Bytes& record, std::size_t offset, std::size_t span, const std::string& text) {
  backup_wire::WriteText(record, offset, span, text);
}

// A _VOLUME with a UTF-16 root name.
inline Bytes Volume(const std::u16string& name, uint64_t total, uint64_t free, uint8_t flags,
                    bool available = true) {
  Bytes record(_VOLUME::kSize);
  for (std::size_t i = 0; i < name.size() && i < 3; ++i) {
    record[2 * i] = static_cast<uint8_t>(name[i]);
    record[2 * i + 1] = static_cast<uint8_t>(name[i] >> 8);
  }
  backup_wire::WriteU32(record, _VOLUME::kAvailableOffset, available ? 1 : 0);
  backup_wire::WriteU64(record, _VOLUME::kTotalSizeOffset, total);
  backup_wire::WriteU64(record, _VOLUME::kFreeSpaceOffset, free);
  record[_VOLUME::kKindFlagsOffset] = flags;
  return record;
}

inline Bytes Machine(const std::string& name, const std::string& guid,
                     const std::string& ip = "10.0.0.9", const std::string& os = "Linux",
                     uint32_t memory = 2048) {
  Bytes record(ArchiveMachineRecord::kSize);
  Text(record, ArchiveMachineRecord::kNameOffset, ArchiveMachineRecord::kNameSpan, name);
  Text(record, ArchiveMachineRecord::kGuidOffset, ArchiveMachineRecord::kGuidSpan, guid);
  Text(record, ArchiveMachineRecord::kIpOffset, ArchiveMachineRecord::kIpSpan, ip);
  Text(record, ArchiveMachineRecord::kOsOffset, ArchiveMachineRecord::kOsSpan, os);
  backup_wire::WriteU32(record, ArchiveMachineRecord::kMemoryOffset, memory);
  return record;
}

inline Bytes BaseImage(const std::string& name, const std::string& key,
                       const std::string& type = "VHD",
                       const std::string& path = "C:\\pool\\base.vhd", uint32_t mark = 0) {
  Bytes record(_BASEIMAGEINFO::kSize);
  Text(record, _BASEIMAGEINFO::kNameOffset, _BASEIMAGEINFO::kNameSpan, name);
  Text(record, _BASEIMAGEINFO::kPathOffset, _BASEIMAGEINFO::kPathSpan, path);
  Text(record, _BASEIMAGEINFO::kTypeOffset, _BASEIMAGEINFO::kTypeSpan, type);
  Text(record, _BASEIMAGEINFO::kMachineKeyOffset, _BASEIMAGEINFO::kMachineKeySpan, key);
  Text(record, _BASEIMAGEINFO::kCreationOffset, _BASEIMAGEINFO::kTimeSpan, "2026-12-01 10:00");
  backup_wire::WriteU64(record, _BASEIMAGEINFO::kSizeOffset, 4096);
  backup_wire::WriteU32(record, _BASEIMAGEINFO::kMarkOffset, mark);
  Text(record, _BASEIMAGEINFO::kCommentOffset, _BASEIMAGEINFO::kCommentSpan, "nightly");
  return record;
}

inline Bytes Increment(const std::string& name, int32_t number, const std::string& type = "VHD") {
  Bytes record(_INCREMENTINFO::kSize);
  Text(record, _INCREMENTINFO::kNameOffset, _INCREMENTINFO::kNameSpan, name);
  Text(record, _INCREMENTINFO::kPathOffset, _INCREMENTINFO::kPathSpan, "C:\\pool\\" + name);
  Text(record, _INCREMENTINFO::kTypeOffset, _INCREMENTINFO::kTypeSpan, type);
  backup_wire::WriteU64(record, _INCREMENTINFO::kSizeOffset, 512);
  backup_wire::WriteU32(record, _INCREMENTINFO::kNumberOffset, static_cast<uint32_t>(number));
  return record;
}

// A base-image entry: the record, its increment count, its increments or the filler.
inline Bytes BaseEntry(const Bytes& base, const std::vector<Bytes>& increments) {
  Bytes entry = base;
  Append(entry, Count(static_cast<int32_t>(increments.size())));
  for (const Bytes& increment : increments) Append(entry, increment);
  if (increments.empty()) Append(entry, Bytes(_INCREMENTINFO::kSize));
  return entry;
}

// A machine entry: the record, its base-image count, its base entries or the filler.
inline Bytes MachineEntry(const Bytes& machine, const std::vector<Bytes>& baseEntries) {
  Bytes entry = machine;
  Append(entry, Count(static_cast<int32_t>(baseEntries.size())));
  for (const Bytes& base : baseEntries) Append(entry, base);
  if (baseEntries.empty()) Append(entry, Bytes(_BASEIMAGEINFO::kSize + 4 + _INCREMENTINFO::kSize));
  return entry;
}

inline Bytes ArchiveListBytes(const std::vector<Bytes>& machineEntries) {
  Bytes list = Count(static_cast<int32_t>(machineEntries.size()));
  for (const Bytes& machine : machineEntries) Append(list, machine);
  return list;
}

inline SharedPtr<QuarlenCommand> Pending(uint32_t code) {
  SharedPtr<QuarlenCommand> command(new QuarlenCommand());
  command->SetCode(code);
  return command;
}

inline Bytes Status(uint32_t status, int32_t code, const std::string& description) {
  Bytes payload(12);
  backup_wire::WriteU32(payload, 4, status);
  backup_wire::WriteU32(payload, 8, static_cast<uint32_t>(code));
  payload.insert(payload.end(), description.begin(), description.end());
  payload.push_back(0);
  return payload;
}

// The built-in English, as the console's start-up applies it.
inline void UseEnglish() {
  static os::testing::TempFolder home;
  setenv("XDG_CONFIG_HOME", home.path().c_str(), 1);
  GetLocalizationManager().SetLanguage("en-us");
}

}  // namespace backup_fixtures

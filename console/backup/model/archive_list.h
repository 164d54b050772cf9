#pragma once

#include <map>
#include <optional>
#include <string>

#include "console/backup/client/wire_bytes.h"
#include "console/backup/model/archive.h"

// A pool's base images by machine key (Archive::GetMachineKey), each machine's in arrival order.
using ArchiveMap = std::map<std::string, SharedPtr<ArchiveList>>;

// Reads an archive list, the payload of OSQ_STORAGE_ARCHIVES, front to back: a signed machine
// count (0 or less: none); per machine an ArchiveMachineRecord, a signed base-image count and
// the base images; per base image a _BASEIMAGEINFO, a signed increment count and the
// increments. A base image without increments is followed by one unused increment record, a
// machine without base images by one unused base-image entry (record, count, increment record).
// None, with a log line, when an entry or filler would run past the payload's end.
std::optional<ArchiveMap> ReadArchiveList(backup_wire::Bytes payload);

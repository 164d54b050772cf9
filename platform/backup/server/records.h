#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backup/server/inventory.h"

// The records the local backup server sends and reads, at the offsets the console's model
// parses them from: little-endian integers, texts NUL-terminated in fixed fields. Pure functions.
namespace backup_records {

using Bytes = std::vector<uint8_t>;

// A status message: status at 4, code at 8, the description from 12 with its NUL.
Bytes Status(uint32_t status, uint32_t code, const std::string& description);
// The version record (88 bytes): library 2.3.1.0 build 2479, interface 2.3.1.0 build 2227.
Bytes Version();
// The client list: the count, then 97-byte entries (type at 0: 1 pool, 2 agent; id at 4;
// online at 8).
Bytes Clients(const Inventory& inventory, uint32_t selector);
// The pool record (2481 bytes): id, name, path, type, size, used size, state.
Bytes PoolRecord(const Inventory::Pool& pool);
// The pool's archives: machines with their base images (no increments), of type "VMDK" for a
// path ending in ".vmdk", else "VHD"; an archive's machine "name@host" is named "name", with
// the whole text as its identifier.
Bytes Archives(const Inventory& inventory, uint32_t pool);
// An agent's server list: the count, then 136-byte entries (type 1 Hyper-V or 10 ESX, name at
// 4, host at 68, connected at 132).
Bytes Servers(const Inventory& inventory, uint32_t agent);
// The Hyper-V host record (1001 bytes): the server's name at 132, no volumes.
Bytes HostInfo(const Inventory::Host& host);
// The machines of a host: 1508-byte records (host type at 0: 2 Hyper-V, 11 ESX; name at 4, path
// at 264, id (the name) at 524, key ("name@host") at 588, state at 1136, host name at 1148).
Bytes Machines(const Inventory& inventory, const Inventory::Host& host);
// The path the server gives a machine of that name.
std::string MachinePath(const std::string& name);
// An agent's enumeration answer: status 0, and the machines of `host` (none without one): the
// has-machines flag at 12, their count at 280 and their records from 540.
Bytes EnumerateResult(const Inventory& inventory, const Inventory::Host* host);
// An agent's job list: 1015-byte records (machine at 0, its identifier "name@host" at 520, job
// type 1 at 712, the kind at 713, the id at 717, the last run, next run and last finish times at
// 721, 737 and 753, periodical at 785, the machine's size at 877, the status at 893, bytes done
// at 982 and in all at 990).
Bytes Jobs(const Inventory& inventory, uint32_t agent);
// An agent's log: its length at 0, the text from 260.
Bytes Logs(const std::string& text);

// Reading the console's requests. The text of [offset, offset + span) up to its NUL; false when
// the field lies outside the payload or has no NUL.
bool ReadText(const std::vector<uint8_t>& payload, std::size_t offset, std::size_t span,
              std::string* text);
uint32_t ReadU32(const std::vector<uint8_t>& payload, std::size_t offset);
// A UTF-16LE text with its NUL as UTF-8; false for an odd size, no NUL at the end or a code unit
// beyond the Basic Multilingual Plane's single units.
bool ReadWideText(const std::vector<uint8_t>& payload, std::string* text);

}  // namespace backup_records

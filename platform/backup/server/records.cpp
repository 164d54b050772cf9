#include "platform/backup/server/records.h"

#include <cstring>

#include "platform/backup/frame.h"

namespace backup_records {

namespace {

void Put32(Bytes& to, std::size_t offset, uint64_t value) {
  backup_transport::PutLittleEndian(to.data() + offset, value, 4);
}

void Put64(Bytes& to, std::size_t offset, uint64_t value) {
  backup_transport::PutLittleEndian(to.data() + offset, value, 8);
}

// Writes as much of the text as fits with its NUL (the inventory's texts are the server's own).
void PutText(Bytes& to, std::size_t offset, std::size_t span, std::string_view text) {
  const std::size_t length = text.size() < span ? text.size() : span - 1;
  std::memcpy(to.data() + offset, text.data(), length);
}

// A Windows SYSTEMTIME: year, month, day of the week (left 0), day, hour, minute, second, ms.
void PutTime(Bytes& to, std::size_t offset, const Inventory::JobTime& time) {
  const uint16_t fields[8] = {time.year, time.month, 0, time.day, time.hour, time.minute, 0, 0};
  for (std::size_t i = 0; i < 8; ++i) backup_transport::PutLittleEndian(to.data() + offset + 2 * i, fields[i], 2);
}

void Append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

constexpr std::size_t kClientSize = 97;
constexpr std::size_t kPoolSize = 2481;
constexpr std::size_t kMachineSize = 816;
constexpr std::size_t kBaseSize = 1352;
constexpr std::size_t kIncrementSize = 1628;
constexpr std::size_t kServerEntrySize = 136;
constexpr std::size_t kHostRecordSize = 1001;
constexpr std::size_t kMachineRecordSize = 1508;
constexpr std::size_t kJobRecordSize = 1015;
constexpr uint32_t kHyperVMachine = 2;
constexpr uint32_t kEsxMachine = 11;

}  // namespace

Bytes Status(uint32_t status, uint32_t code, const std::string& description) {
  Bytes payload(12);
  Put32(payload, 4, status);
  Put32(payload, 8, code);
  payload.insert(payload.end(), description.begin(), description.end());
  payload.push_back(0);
  return payload;
}

Bytes Version() {
  Bytes record(88);
  const uint8_t head[16] = {2, 3, 1, 0, 0xAF, 0x09, 0, 0, 2, 3, 1, 0, 0xB3, 0x08, 0, 0};
  std::memcpy(record.data(), head, sizeof head);
  return record;
}

Bytes Clients(const Inventory& inventory, uint32_t selector) {
  Bytes list(4);
  uint32_t count = 0;
  const auto add = [&](uint32_t type, uint32_t id, bool online) {
    Bytes entry(kClientSize);
    Put32(entry, 0, type);
    Put32(entry, 4, id);
    entry[8] = online ? 1 : 0;
    Append(list, entry);
    ++count;
  };
  if (selector == 1) {
    for (const Inventory::Pool& pool : inventory.pools) add(1, pool.id, pool.online);
  } else {
    for (const Inventory::Agent& agent : inventory.agents) add(2, agent.id, agent.online);
  }
  Put32(list, 0, count);
  return list;
}

Bytes PoolRecord(const Inventory::Pool& pool) {
  Bytes record(kPoolSize);
  Put32(record, 0, pool.id);
  PutText(record, 4, 128, pool.name);
  PutText(record, 132, 260, pool.path);
  Put64(record, 396, 64ull << 30);
  record[412] = static_cast<uint8_t>(pool.state);
  return record;
}

Bytes Archives(const Inventory& inventory, uint32_t pool) {
  // One machine entry per machine name, in first-seen order.
  std::vector<std::string> machines;
  for (const Inventory::Archive& archive : inventory.archives) {
    if (archive.pool != pool) continue;
    bool seen = false;
    for (const std::string& machine : machines) seen = seen || machine == archive.machine;
    if (!seen) machines.push_back(archive.machine);
  }
  Bytes list(4);
  Put32(list, 0, machines.size());
  for (const std::string& machine : machines) {
    Bytes entry(kMachineSize + 4);
    // "name@host" names the machine as its host knows it: the name before the "@", the whole
    // text as the machine's identifier.
    PutText(entry, 0, 64, machine.substr(0, machine.find('@')));
    PutText(entry, 64, 320, machine);
    uint32_t bases = 0;
    for (const Inventory::Archive& archive : inventory.archives) {
      if (archive.pool != pool || archive.machine != machine) continue;
      Bytes base(kBaseSize + 4 + kIncrementSize);
      PutText(base, 0, 64, archive.machine);
      PutText(base, 64, 260, archive.path);
      const bool vmdk = archive.path.size() >= 5 && archive.path.ends_with(".vmdk");
      PutText(base, 324, 128, vmdk ? "VMDK" : "VHD");
      PutText(base, 452, 256, archive.key);
      Append(entry, base);
      ++bases;
    }
    Put32(entry, kMachineSize, bases);
    Append(list, entry);
  }
  return list;
}

Bytes Servers(const Inventory& inventory, uint32_t agent) {
  Bytes list(4);
  uint32_t count = 0;
  for (const Inventory::Host& host : inventory.hosts) {
    if (host.agent != agent) continue;
    Bytes entry(kServerEntrySize);
    Put32(entry, 0, host.esx ? 10 : 1);
    PutText(entry, 4, 64, host.name);
    PutText(entry, 68, 64, host.host);
    Put32(entry, 132, 1);
    Append(list, entry);
    ++count;
  }
  Put32(list, 0, count);
  return list;
}

Bytes HostInfo(const Inventory::Host& host) {
  Bytes record(kHostRecordSize);
  PutText(record, 132, 128, host.name);
  return record;
}

Bytes Machines(const Inventory& inventory, const Inventory::Host& host) {
  Bytes records;
  for (const Inventory::Machine& machine : inventory.machines) {
    if (machine.host != host.host) continue;
    Bytes record(kMachineRecordSize);
    Put32(record, 0, host.esx ? kEsxMachine : kHyperVMachine);
    PutText(record, 4, 260, machine.name);
    PutText(record, 264, 260, MachinePath(machine.name));
    PutText(record, 524, 64, machine.name);  // its id
    PutText(record, 588, 256, machine.name + "@" + host.host);  // its key, as archives name it
    Put32(record, 1136, machine.state);
    PutText(record, 1148, 64, host.host);
    Append(records, record);
  }
  return records;
}

std::string MachinePath(const std::string& name) { return "C:\\VMs\\" + name; }

Bytes EnumerateResult(const Inventory& inventory, const Inventory::Host* host) {
  Bytes result(540);
  if (host == nullptr) return result;
  const Bytes machines = Machines(inventory, *host);
  Put32(result, 12, machines.empty() ? 0 : 1);
  Put32(result, 280, machines.size() / kMachineRecordSize);
  Append(result, machines);
  return result;
}

Bytes Jobs(const Inventory& inventory, uint32_t agent) {
  Bytes records;
  for (const Inventory::Job& job : inventory.jobs) {
    if (job.agent != agent) continue;
    Bytes record(kJobRecordSize);
    PutText(record, 0, 520, job.machine);
    // The machine's identifier: "name@host" of the agent's machine of that name.
    std::string identifier = job.machine;
    for (const Inventory::Host& host : inventory.hosts) {
      if (host.agent != agent) continue;
      for (const Inventory::Machine& machine : inventory.machines) {
        if (machine.host == host.host && machine.name == job.machine) identifier = machine.name + "@" + host.host;
      }
    }
    PutText(record, 520, 128, identifier);
    // The job type: 1 for a backup (record kinds up to 2), 2 for every other job (restores,
    // tests, clones, runs from an archive).
    record[712] = job.kind <= 2 ? 1 : 2;
    Put32(record, 713, job.kind);
    Put32(record, 717, job.id);
    PutTime(record, 721, job.lastRun);
    PutTime(record, 737, job.nextRun);
    PutTime(record, 753, job.lastFinish);
    Put32(record, 785, job.periodical ? 1 : 0);
    Put64(record, 877, job.size);
    record[893] = static_cast<uint8_t>(job.status);
    Put64(record, 982, job.done);
    Put64(record, 990, job.total);
    Append(records, record);
  }
  return records;
}

Bytes Logs(const std::string& text) {
  Bytes logs(260);
  Put32(logs, 0, text.size());
  logs.insert(logs.end(), text.begin(), text.end());
  return logs;
}

bool ReadText(const std::vector<uint8_t>& payload, std::size_t offset, std::size_t span,
              std::string* text) {
  if (offset + span > payload.size()) return false;
  const uint8_t* begin = payload.data() + offset;
  const void* nul = std::memchr(begin, 0, span);
  if (nul == nullptr) return false;
  text->assign(reinterpret_cast<const char*>(begin), static_cast<const uint8_t*>(nul) - begin);
  return true;
}

uint32_t ReadU32(const std::vector<uint8_t>& payload, std::size_t offset) {
  if (offset + 4 > payload.size()) return 0;
  return static_cast<uint32_t>(payload[offset]) | static_cast<uint32_t>(payload[offset + 1]) << 8 |
         static_cast<uint32_t>(payload[offset + 2]) << 16 |
         static_cast<uint32_t>(payload[offset + 3]) << 24;
}

bool ReadWideText(const std::vector<uint8_t>& payload, std::string* text) {
  if (payload.size() < 2 || payload.size() % 2 != 0) return false;
  const std::size_t units = payload.size() / 2;
  if (payload[payload.size() - 2] != 0 || payload[payload.size() - 1] != 0) return false;
  text->clear();
  for (std::size_t i = 0; i + 1 < units; ++i) {
    const uint32_t unit = payload[2 * i] | static_cast<uint32_t>(payload[2 * i + 1]) << 8;
    if (unit == 0 || (unit >= 0xD800 && unit <= 0xDFFF)) return false;
    if (unit < 0x80) {
      text->push_back(static_cast<char>(unit));
    } else if (unit < 0x800) {
      text->push_back(static_cast<char>(0xC0 | unit >> 6));
      text->push_back(static_cast<char>(0x80 | (unit & 0x3F)));
    } else {
      text->push_back(static_cast<char>(0xE0 | unit >> 12));
      text->push_back(static_cast<char>(0x80 | ((unit >> 6) & 0x3F)));
      text->push_back(static_cast<char>(0x80 | (unit & 0x3F)));
    }
  }
  return true;
}

}  // namespace backup_records

#pragma once

// Byte fixtures of the messages that fill backup servers, agents and ESX servers, an injected
// name resolver and a reader of the console log lines a test caused.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "console/backup/client/client_entries.h"
#include "console/backup/model/esx_host_resolver.h"
#include "console/backup/model/event_notification.h"
#include "console/backup/model/job_info.h"
#include "console/backup/model/virtual_host_info.h"
#include "console/services/log_manager.h"
#include "record_fixtures.h"

namespace backup_fixtures {

inline constexpr uint32_t kAgent = BACKUP_SERVER_CLIENT_INFO::kTypeAgent;
inline constexpr uint32_t kPool = BACKUP_SERVER_CLIENT_INFO::kTypeStoragePool;

inline Bytes ClientEntry(uint32_t type, uint32_t id, bool online) {
  Bytes entry(BACKUP_SERVER_CLIENT_INFO::kSize);
  backup_wire::WriteU32(entry, BACKUP_SERVER_CLIENT_INFO::kTypeOffset, type);
  backup_wire::WriteU32(entry, BACKUP_SERVER_CLIENT_INFO::kIdOffset, id);
  entry[BACKUP_SERVER_CLIENT_INFO::kOnlineOffset] = online ? 1 : 0;
  return entry;
}

inline Bytes ServerEntry(uint32_t type, const std::string& name, const std::string& host,
                         bool connected = true) {
  Bytes entry(BackupServerListEntry::kSize);
  backup_wire::WriteU32(entry, BackupServerListEntry::kTypeOffset, type);
  Text(entry, BackupServerListEntry::kNameOffset, BackupServerListEntry::kNameSpan, name);
  Text(entry, BackupServerListEntry::kHostOffset, BackupServerListEntry::kHostSpan, host);
  backup_wire::WriteU32(entry, BackupServerListEntry::kConnectedOffset, connected ? 1 : 0);
  return entry;
}

// A count and the entries, as the client list and an agent's server list carry them.
inline Bytes CountedList(const std::vector<Bytes>& entries) {
  Bytes list = Count(static_cast<int32_t>(entries.size()));
  for (const Bytes& entry : entries) Append(list, entry);
  return list;
}

inline BACKUP_SERVER_CLIENT_INFO AgentEntry(uint32_t id) {
  return RecordOf<BACKUP_SERVER_CLIENT_INFO>(ClientEntry(BACKUP_SERVER_CLIENT_INFO::kTypeAgent, id, true));
}

inline Bytes JobRecord(uint32_t id, const std::string& machine, uint64_t done, uint64_t total) {
  Bytes record(tagPAIREDPERFINFO::kSize);
  Text(record, tagPAIREDPERFINFO::kMachineNameOffset, tagPAIREDPERFINFO::kMachineNameSpan, machine);
  backup_wire::WriteU32(record, tagPAIREDPERFINFO::kJobIdOffset, id);
  backup_wire::WriteU64(record, tagPAIREDPERFINFO::kBytesDoneOffset, done);
  backup_wire::WriteU64(record, tagPAIREDPERFINFO::kBytesTotalOffset, total);
  return record;
}

// One virtual machine of host type `type` named `name` on `host`.
inline Bytes VirtualMachine(const std::string& name, const std::string& host = "esx1",
                            uint32_t type = PARAM_OSQ_CLIENT_VHOST_INFO::kHostEsx) {
  Bytes record(PARAM_OSQ_CLIENT_VHOST_INFO::kSize);
  backup_wire::WriteU32(record, PARAM_OSQ_CLIENT_VHOST_INFO::kHostTypeOffset, type);
  Text(record, PARAM_OSQ_CLIENT_VHOST_INFO::kNameOffset, PARAM_OSQ_CLIENT_VHOST_INFO::kNameSpan, name);
  Text(record, PARAM_OSQ_CLIENT_VHOST_INFO::kHostNameOffset,
       PARAM_OSQ_CLIENT_VHOST_INFO::kHostNameSpan, host);
  return record;
}

inline Bytes Machines(const std::vector<std::string>& names, const std::string& host = "esx1",
                      uint32_t type = PARAM_OSQ_CLIENT_VHOST_INFO::kHostEsx) {
  Bytes records;
  for (const std::string& name : names) Append(records, VirtualMachine(name, host, type));
  return records;
}

// An ESX enumerate answer: status, the "machines follow" flag, the count and the records.
inline Bytes EnumerateResult(uint32_t status, uint32_t hasMachines, uint32_t count,
                             const Bytes& records) {
  Bytes payload(540);
  backup_wire::WriteU32(payload, 4, status);
  backup_wire::WriteU32(payload, 12, hasMachines);
  backup_wire::WriteU32(payload, 280, count);
  Append(payload, records);
  return payload;
}

// The 88-byte version record with interface version a.b.c.d and `build` at 8, the transport's
// version bytes at 0 filled with `filler`.
inline Bytes VersionRecord(uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint32_t build,
                           uint8_t filler = 0) {
  Bytes record(88, 0);
  for (std::size_t i = 0; i < 8; ++i) record[i] = filler;
  record[8] = a;
  record[9] = b;
  record[10] = c;
  record[11] = d;
  backup_wire::WriteU32(record, 12, build);
  for (std::size_t i = 16; i < 88; ++i) record[i] = static_cast<uint8_t>(i);
  return record;
}

inline Bytes EventRecord(uint32_t kind, const std::string& text) {
  Bytes record(EventNotification::kTextOffset);
  backup_wire::WriteU32(record, EventNotification::kKindOffset, kind);
  record.insert(record.end(), text.begin(), text.end());
  record.push_back(0);
  return record;
}

// Resolves from the test's tables (a name missing there does not resolve) while it lives; the
// resolver it replaced is installed again at the end.
class TableResolver {
 public:
  TableResolver(std::map<std::string, std::string> names, std::map<std::string, std::string> addresses)
      : names_(std::move(names)), addresses_(std::move(addresses)) {
    previous_ = SetEsxHostResolver(EsxHostResolver{
        [this](std::string_view address) { return Look(names_, address); },
        [this](std::string_view name) { return Look(addresses_, name); }});
  }
  ~TableResolver() { SetEsxHostResolver(previous_); }
  TableResolver(const TableResolver&) = delete;
  TableResolver& operator=(const TableResolver&) = delete;

 private:
  static std::string Look(const std::map<std::string, std::string>& table, std::string_view key) {
    const auto found = table.find(std::string(key));
    return found != table.end() ? found->second : std::string();
  }
  const std::map<std::string, std::string> names_;
  const std::map<std::string, std::string> addresses_;
  EsxHostResolver previous_;
};

// The console log's lines written since the object was made; the process's log is opened once
// in a folder of its own.
class LogLines {
 public:
  LogLines() : start_(Read().size()) {}
  std::string Text() const { return Read().substr(start_); }
  bool Has(const std::string& text) const { return Text().find(text) != std::string::npos; }

 private:
  static const std::string& Path() {
    static os::testing::TempFolder folder;
    static const std::string path = [] {
      GetLogManager().Open("backup-model.log", folder.path() + "/", false);
      return folder.path() + "/backup-model.log";
    }();
    return path;
  }
  static std::string Read() {
    std::ifstream file(Path(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  const std::size_t start_;
};

}  // namespace backup_fixtures

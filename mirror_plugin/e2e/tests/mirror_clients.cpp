#include "mirror_plugin/e2e/tests/mirror_clients.h"

#include "mirror_plugin/e2e/tests/node_link_secret.h"
#include "mirror_plugin/link/link_credentials.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <utility>

namespace duplane::e2e {

using storage_service::testing::EndedGood;
using storage_service::testing::IscsiContext;
using storage_service::testing::NewSessionContext;
using storage_service::testing::RunToEnd;
using storage_service::testing::ScsiTask;
using test_support::MirrorNodes;

IscsiContext SessionTo(MirrorNodes& mirror, size_t n, const std::string& initiator) {
  return SessionTo(mirror, n, initiator, "", "");
}

IscsiContext SessionTo(MirrorNodes& mirror, size_t n, const std::string& initiator, const std::string& user,
                       const std::string& secret) {
  IscsiContext context = NewSessionContext(initiator, MirrorNodes::TargetOf(n));
  if (!user.empty()) iscsi_set_initiator_username_pwd(context.get(), user.c_str(), secret.c_str());
  // The node's address as the test reaches it: 127.1.0.N, or its client address on a bed.
  const std::string portal = mirror.nodes().node(n).address + ":" +
                             std::to_string(test_support::StorageNodes::kIscsiPort);
  if (iscsi_full_connect_sync(context.get(), portal.c_str(), 0) != 0) return nullptr;
  return context;
}

IscsiContext LinkSessionTo(MirrorNodes& mirror, size_t n, const std::string& initiator,
                           const std::string& link_secret, bool mutual) {
  const std::string node = MirrorNodes::TargetOf(n);
  IscsiContext context = NewSessionContext(initiator, node);
  iscsi_set_initiator_username_pwd(context.get(), initiator.c_str(), LinkInitiatorSecret(link_secret, initiator).c_str());
  if (mutual) iscsi_set_target_username_pwd(context.get(), node.c_str(), LinkTargetSecret(link_secret, node).c_str());
  const std::string portal = mirror.nodes().node(n).address + ":" +
                             std::to_string(test_support::StorageNodes::kIscsiPort);
  if (iscsi_full_connect_sync(context.get(), portal.c_str(), 0) != 0) return nullptr;
  return context;
}

IscsiContext PartnerSessionTo(MirrorNodes& mirror, size_t n, size_t k) {
  const std::string secret = NodeLinkSecret(mirror, n, k);
  if (secret.empty()) return SessionTo(mirror, n, MirrorNodes::TargetOf(k));
  return LinkSessionTo(mirror, n, MirrorNodes::TargetOf(k), secret, true);
}

IscsiContext ServingSession(MirrorNodes& mirror, size_t n, const std::string& initiator) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    IscsiContext session = SessionTo(mirror, n, initiator);
    if (session || std::chrono::steady_clock::now() > deadline) return session;
    mirror.Description(n);
  }
}

ControlOutcome SendControl(iscsi_context* context, const PartnerControlCdb& control,
                           const std::vector<uint8_t>& out, uint32_t in, uint32_t hash_blocks) {
  uint8_t cdb[16];
  EncodePartnerControlCdb(control, cdb);
  cdb[4] = static_cast<uint8_t>(hash_blocks);
  cdb[5] = static_cast<uint8_t>(hash_blocks >> 8);
  cdb[14] = static_cast<uint8_t>(hash_blocks >> 16);
  cdb[15] = static_cast<uint8_t>(hash_blocks >> 24);
  const int direction = !out.empty() ? SCSI_XFER_WRITE : in != 0 ? SCSI_XFER_READ : SCSI_XFER_NONE;
  ScsiTask task(scsi_create_task(16, cdb, direction,
                                 static_cast<int>(!out.empty() ? out.size() : in)));
  ControlOutcome outcome;
  if (!task) return outcome;
  iscsi_data data{out.size(), const_cast<uint8_t*>(out.data())};
  task = RunToEnd(context, std::move(task), out.empty() ? nullptr : &data);
  if (task) {
    outcome.status = task->status;
    outcome.sense_key = static_cast<uint8_t>(task->sense.key);
    outcome.asc = static_cast<uint8_t>(task->sense.ascq >> 8);
    outcome.data.assign(task->datain.data, task->datain.data + task->datain.size);
  }
  return outcome;
}

bool WriteThrough(iscsi_context* client, uint64_t first_block, std::vector<uint8_t>& data, int lun) {
  return EndedGood(
      RunToEnd(client, [&](iscsi_command_cb done, void* end) {
        return iscsi_write16_task(client, lun, first_block, data.data(),
                                  static_cast<uint32_t>(data.size()), 512, 0, 0, 0, 0, 0, done, end);
      }));
}

bool UnmapThrough(iscsi_context* client, uint64_t first_block, uint32_t blocks) {
  unmap_list range{first_block, blocks};
  scsi_task* task = iscsi_unmap_sync(client, 0, 0, 0, &range, 1);
  const bool unmapped = task != nullptr && task->status == SCSI_STATUS_GOOD;
  if (task != nullptr) scsi_free_scsi_task(task);
  return unmapped;
}

int SelectWriteCache(iscsi_context* client, bool on) {
  std::vector<uint8_t> list(4 + 20, 0);
  list[4] = 0x08;
  list[5] = 0x12;
  list[6] = on ? 0x04 : 0x00;
  uint8_t cdb[6] = {0x15, 0x10, 0, 0, uint8_t(list.size()), 0};
  iscsi_data data{list.size(), list.data()};
  const ScsiTask done = RunToEnd(
      client, ScsiTask(scsi_create_task(sizeof cdb, cdb, SCSI_XFER_WRITE, uint32_t(list.size()))),
      &data);
  return done ? done->status : -1;
}

bool SelectWriteCache(test_support::MirrorNodes& mirror, bool on) {
  const IscsiContext client = ServingSession(mirror, 1, "iqn.2026-12.local.lumivane:write-cache");
  return client && SelectWriteCache(client.get(), on) == SCSI_STATUS_GOOD;
}

std::vector<uint8_t> ReadThrough(iscsi_context* client, uint64_t first_block, size_t bytes, int lun) {
  const ScsiTask task = RunToEnd(client, [&](iscsi_command_cb done, void* end) {
    return iscsi_read16_task(client, lun, first_block, static_cast<uint32_t>(bytes), 512, 0, 0, 0,
                             0, 0, done, end);
  });
  std::vector<uint8_t> data;
  if (EndedGood(task)) {
    data.assign(task->datain.data, task->datain.data + task->datain.size);
  }
  return data;
}

std::vector<uint8_t> ImageBytes(const std::string& path, uint64_t first_block, size_t bytes) {
  std::ifstream image(path, std::ios::binary);
  std::vector<uint8_t> stored(bytes);
  image.seekg(static_cast<std::streamoff>(first_block * 512));
  image.read(reinterpret_cast<char*>(stored.data()), static_cast<std::streamsize>(stored.size()));
  return stored;
}

std::vector<uint8_t> RandomBytes(size_t bytes, uint32_t seed) {
  std::vector<uint8_t> data(bytes);
  std::mt19937 random(seed);
  for (uint8_t& byte : data) byte = static_cast<uint8_t>(random());
  return data;
}

std::string FieldOf(const std::string& reply, const std::string& name) {
  std::istringstream lines(reply);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind(name + "=", 0) == 0) return line.substr(name.size() + 1);
  }
  return {};
}

std::string SnapshotIdNamed(const std::string& list, const std::string& name, SnapshotListed wanted) {
  std::istringstream lines(list);
  std::string id;
  bool named = false, pending = false;
  // A snapshot whose creation task has not yet taken its id lists id 0: not one to use yet.
  const auto usable = [&] {
    return named && id != "0" && (wanted == SnapshotListed::kIdGiven || !pending) ? id : std::string();
  };
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("id=", 0) == 0) {
      if (const std::string found = usable(); !found.empty()) return found;
      id = line.substr(3);
      named = pending = false;
    } else if (line == "name=" + name) {
      named = true;
    } else if (line == "state=1") {
      pending = true;
    }
  }
  return usable();
}

std::string NodeLogs(MirrorNodes& mirror) {
  std::string text;
  for (size_t n = 1; n <= mirror.count(); ++n) {
    text += "\nnode " + std::to_string(n) + ":\n" + mirror.LogTail(n);
  }
  return text;
}

void KeepWholeNodeLogs(MirrorNodes& mirror, const std::string& label) {
  const char* folder = std::getenv("LUMIVANE_KEEP_NODE_LOGS");
  if (folder == nullptr || *folder == '\0') return;
  std::error_code failed;
  std::filesystem::create_directories(folder, failed);
  for (size_t n = 1; n <= mirror.count(); ++n) {
    const std::string target = std::string(folder) + "/" + label + ".node" + std::to_string(n) + ".log";
    std::filesystem::copy_file(mirror.nodes().node(n).data_folder + "/logs/service.log", target,
                               std::filesystem::copy_options::overwrite_existing, failed);
  }
}

void KeepWholeNodeLogsOfAFailure(MirrorNodes& mirror) {
  if (!::testing::Test::HasFailure()) return;
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  // A repeated run's failures each keep their own.
  static int kept = 0;
  std::string label = std::string(test->test_suite_name()) + "." + test->name() + "." + std::to_string(::getpid()) +
                      "." + std::to_string(++kept);
  std::replace(label.begin(), label.end(), '/', '_');
  KeepWholeNodeLogs(mirror, label);
}

bool StartForAJoiningNode(MirrorNodes& mirror, uint64_t size_mib, std::chrono::seconds limit, std::string* error,
                          const std::string& settings) {
  mirror.SetJoiningNode(3);
  if (!mirror.SetPluginSettings("name_only_grace_ms=500\n" + settings, error) || !mirror.Start(error) ||
      !mirror.Create(size_mib, error)) {
    return false;
  }
  if (!mirror.Synchronize(MirrorNodes::kClear, limit, error)) {
    *error += NodeLogs(mirror);
    return false;
  }
  return true;
}

ThreadsJoinedOnExit::~ThreadsJoinedOnExit() {
  stop = true;
  for (std::thread& thread : threads) {
    if (thread.joinable()) thread.join();
  }
}

std::string LunUrl(MirrorNodes& mirror, size_t n) {
  const test_support::StorageNode& node = mirror.nodes().node(n);
  return "iscsi://" + node.address + ":" + std::to_string(node.iscsi_port) + "/" +
         MirrorNodes::TargetOf(n) + "/0";
}

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

std::vector<std::pair<std::string, size_t>> MessageCounts(const std::string& log) {
  std::map<std::string, size_t> counts;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    // "MM/DD HH:MM:SS.mmm thread message": the message begins after the third space.
    size_t at = 0;
    for (int field = 0; field < 3 && at != std::string::npos; ++field) {
      at = line.find(' ', at);
      if (at != std::string::npos) ++at;
    }
    std::string message = at == std::string::npos ? line : line.substr(at);
    for (char& c : message) {
      if (c >= '0' && c <= '9') c = '#';
    }
    ++counts[message];
  }
  std::vector<std::pair<std::string, size_t>> sorted(counts.begin(), counts.end());
  std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  return sorted;
}

// A LID1 list of `cscds` and one segment of `blocks` from `from` to `to` between CSCD ids.
std::vector<uint8_t> CopyList(const std::vector<std::vector<uint8_t>>& cscds, uint16_t source,
                              uint16_t destination, uint16_t blocks, uint64_t from, uint64_t to) {
  std::vector<uint8_t> list(16, 0);
  list[3] = static_cast<uint8_t>(32 * cscds.size());
  list[11] = 28;
  for (const auto& cscd : cscds) list.insert(list.end(), cscd.begin(), cscd.end());
  std::vector<uint8_t> segment(28, 0);
  segment[0] = 0x02;
  segment[3] = 0x18;
  segment[4] = static_cast<uint8_t>(source >> 8);
  segment[5] = static_cast<uint8_t>(source);
  segment[6] = static_cast<uint8_t>(destination >> 8);
  segment[7] = static_cast<uint8_t>(destination);
  segment[10] = static_cast<uint8_t>(blocks >> 8);
  segment[11] = static_cast<uint8_t>(blocks);
  for (int i = 0; i < 8; ++i) {
    segment[12 + i] = static_cast<uint8_t>(from >> (56 - 8 * i));
    segment[20 + i] = static_cast<uint8_t>(to >> (56 - 8 * i));
  }
  list.insert(list.end(), segment.begin(), segment.end());
  return list;
}

// EXTENDED COPY with `list`: the SCSI status (-1 for no answer) and the sense key.
std::pair<int, int> ExtendedCopy(iscsi_context* client, std::vector<uint8_t> list) {
  iscsi_data data{list.size(), list.data()};
  const ScsiTask task = RunToEnd(client, [&](iscsi_command_cb done, void* end) {
    return iscsi_extended_copy_task(client, 0, &data, done, end);
  });
  if (!task) return {-1, 0};
  return {task->status, task->sense.key};
}

std::string AllTextOf(const std::string& path) {
  std::string all;
  if (std::filesystem::is_directory(path)) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path)) {
      if (entry.is_regular_file()) all += AllTextOf(entry.path().string());
    }
    return all;
  }
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace duplane::e2e

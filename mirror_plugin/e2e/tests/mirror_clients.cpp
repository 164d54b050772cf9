#include "mirror_plugin/e2e/tests/mirror_clients.h"

#include <chrono>
#include <fstream>
#include <random>

namespace duplane::e2e {

using storage_service::testing::IscsiContext;
using test_support::MirrorNodes;

IscsiContext SessionTo(MirrorNodes& mirror, size_t n, const std::string& initiator) {
  const test_support::StorageNode& node = mirror.nodes().node(n);
  IscsiContext context(iscsi_create_context(initiator.c_str()));
  iscsi_set_targetname(context.get(), MirrorNodes::TargetOf(n).c_str());
  iscsi_set_session_type(context.get(), ISCSI_SESSION_NORMAL);
  iscsi_set_noautoreconnect(context.get(), 1);
  const std::string portal = node.address + ":" + std::to_string(node.iscsi_port);
  if (iscsi_full_connect_sync(context.get(), portal.c_str(), 0) != 0) return nullptr;
  return context;
}

IscsiContext ServingSession(MirrorNodes& mirror, size_t n, const std::string& initiator) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    IscsiContext session = SessionTo(mirror, n, initiator);
    if (session || std::chrono::steady_clock::now() > deadline) return session;
    mirror.Description(n);
  }
}

bool WriteThrough(iscsi_context* client, uint64_t first_block, std::vector<uint8_t>& data) {
  scsi_task* task = iscsi_write16_sync(client, 0, first_block, data.data(),
                                       static_cast<uint32_t>(data.size()), 512, 0, 0, 0, 0, 0);
  const bool good = task != nullptr && task->status == SCSI_STATUS_GOOD;
  if (task != nullptr) scsi_free_scsi_task(task);
  return good;
}

std::vector<uint8_t> ReadThrough(iscsi_context* client, uint64_t first_block, size_t bytes) {
  scsi_task* task = iscsi_read16_sync(client, 0, first_block, static_cast<uint32_t>(bytes), 512,
                                      0, 0, 0, 0, 0);
  std::vector<uint8_t> data;
  if (task != nullptr && task->status == SCSI_STATUS_GOOD) {
    data.assign(task->datain.data, task->datain.data + task->datain.size);
  }
  if (task != nullptr) scsi_free_scsi_task(task);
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

std::string LunUrl(MirrorNodes& mirror, size_t n) {
  const test_support::StorageNode& node = mirror.nodes().node(n);
  return "iscsi://" + node.address + ":" + std::to_string(node.iscsi_port) + "/" +
         MirrorNodes::TargetOf(n) + "/0";
}

}  // namespace duplane::e2e

// A libiscsi client for the tests of a node's targets: a session of an initiator to a target
// on the node's iSCSI port on 127.0.0.1, one READ through it, and the size it serves.
#pragma once

#include <iscsi/iscsi.h>
#include <iscsi/scsi-lowlevel.h>

#include <cstdint>
#include <memory>
#include <string>

namespace storage_service::testing {

struct IscsiContextDeleter {
  void operator()(iscsi_context* context) const { iscsi_destroy_context(context); }
};
using IscsiContext = std::unique_ptr<iscsi_context, IscsiContextDeleter>;

// Null when the login fails.
inline IscsiContext LoggedIn(uint16_t port, const std::string& target,
                             const std::string& initiator) {
  IscsiContext context(iscsi_create_context(initiator.c_str()));
  iscsi_set_targetname(context.get(), target.c_str());
  iscsi_set_session_type(context.get(), ISCSI_SESSION_NORMAL);
  iscsi_set_noautoreconnect(context.get(), 1);
  const std::string portal = "127.0.0.1:" + std::to_string(port);
  if (iscsi_full_connect_sync(context.get(), portal.c_str(), 0) != 0) return nullptr;
  return context;
}

// Whether a READ(10) of block 0 ends GOOD.
inline bool Reads(iscsi_context* context) {
  scsi_task* task = iscsi_read10_sync(context, 0, 0, 512, 512, 0, 0, 0, 0, 0);
  const bool good = task != nullptr && task->status == SCSI_STATUS_GOOD;
  if (task != nullptr) scsi_free_scsi_task(task);
  return good;
}

// The device's size in bytes as the session's client sees it (READ CAPACITY(16), asked again
// once after the unit attention of a change, a grown device's); 0 when it fails.
inline uint64_t CapacityOf(iscsi_context* context) {
  scsi_task* task = iscsi_readcapacity16_sync(context, 0);
  if (task != nullptr && task->status == SCSI_STATUS_CHECK_CONDITION &&
      task->sense.key == SCSI_SENSE_UNIT_ATTENTION) {
    scsi_free_scsi_task(task);
    task = iscsi_readcapacity16_sync(context, 0);
  }
  uint64_t bytes = 0;
  if (task != nullptr && task->status == SCSI_STATUS_GOOD) {
    if (auto* capacity = static_cast<scsi_readcapacity16*>(scsi_datain_unmarshall(task))) {
      bytes = (capacity->returned_lba + 1) * capacity->block_length;
    }
  }
  if (task != nullptr) scsi_free_scsi_task(task);
  return bytes;
}

}  // namespace storage_service::testing

/*
 * Runs SCSI commands against an iSCSI target through libiscsi and waits for each to end, so a test
 * reads as a plain sequence of calls. Connect must succeed first: it makes the context that the
 * other calls share and the destructor releases. Reads, writes and cache syncs use libiscsi's
 * ready-made tasks, while ReadCommand and Command send a CDB the caller built. Command reports
 * status and sense; the others reduce the result to success or a value.
 */
#include "platform/storage_service/e2e/tests/iscsi_session.h"

#include <iscsi/iscsi.h>
#include <iscsi/scsi-lowlevel.h>

#include <csignal>

#include "platform/storage_service/node/testing/iscsi_client.h"

namespace storage_service::e2e {
namespace {

using testing::EndedGood;
using testing::RunToEnd;
using testing::ScsiTask;

constexpr int kBlockSize = 512;

// The task of a command of `cdb` that moves `length` bytes the way `direction` says.
ScsiTask CommandTask(const std::vector<uint8_t>& cdb, int direction, uint32_t length) {
  return ScsiTask(scsi_create_task(int(cdb.size()), const_cast<unsigned char*>(cdb.data()),
                                   direction, int(length)));
}

}  // namespace

IscsiSession::~IscsiSession() {
  if (context_ != nullptr) testing::LogOutAndDestroy(context_);
}

bool IscsiSession::Connect(uint16_t port, const std::string& target, const std::string& initiator,
                           std::string* error, const Chap* chap, const std::string& address) {
  // A daemon the test kills leaves the session's socket broken: its next write must fail on the
  // socket, not end the test program by the signal.
  std::signal(SIGPIPE, SIG_IGN);
  // A session tried again logs in on a context of its own.
  if (context_ != nullptr) testing::LogOutAndDestroy(context_);
  // Assigned straight after the old context is destroyed, so context_ is never left pointing at
  // freed memory, even when creation fails and it becomes null.
  context_ = iscsi_create_context(initiator.c_str());
  if (context_ == nullptr) {
    *error = "cannot create an iSCSI context";
    return false;
  }
  iscsi_set_targetname(context_, target.c_str());
  iscsi_set_session_type(context_, ISCSI_SESSION_NORMAL);
  iscsi_set_header_digest(context_, ISCSI_HEADER_DIGEST_NONE);
  // Null `chap` logs in without credentials; a non-empty target_name makes the authentication
  // mutual.
  if (chap != nullptr) {
    iscsi_set_initiator_username_pwd(context_, chap->name.c_str(), chap->secret.c_str());
    if (!chap->target_name.empty()) {
      iscsi_set_target_username_pwd(context_, chap->target_name.c_str(), chap->target_secret.c_str());
    }
  }
  const std::string portal = address + ":" + std::to_string(port);
  if (iscsi_full_connect_sync(context_, portal.c_str(), lun_) != 0) {
    *error = "cannot log in to " + target + " at " + portal + ": " + iscsi_get_error(context_);
    // The context stays set after a failed login, so a non-null context_ doesn't prove a session;
    // the destructor or the next Connect releases it.
    return false;
  }
  // A lost connection must fail the command in hand, not be retried for ever.
  iscsi_set_noautoreconnect(context_, 1);
  return true;
}

// `lba` counts 512-byte blocks while the length is in bytes: 4096 bytes at lba 8 cover blocks 8 to
// 15. FUA is left clear, so success alone doesn't show that the data reached the medium.
bool IscsiSession::Write(uint32_t lba, const std::vector<uint8_t>& data) {
  return EndedGood(RunToEnd(context_, [&](iscsi_command_cb done, void* end) {
    return iscsi_write10_task(context_, lun_, lba, const_cast<unsigned char*>(data.data()),
                              uint32_t(data.size()), kBlockSize, 0, 0, 0, 0, 0, done, end);
  }));
}

// `data` is replaced only on success, and takes the size that arrived.
bool IscsiSession::Read(uint32_t lba, uint32_t bytes, std::vector<uint8_t>* data) {
  const ScsiTask task = RunToEnd(context_, [&](iscsi_command_cb done, void* end) {
    return iscsi_read10_task(context_, lun_, lba, bytes, kBlockSize, 0, 0, 0, 0, 0, done, end);
  });
  if (!EndedGood(task)) return false;
  data->assign(task->datain.data, task->datain.data + task->datain.size);
  return true;
}

bool IscsiSession::SynchronizeCache() {
  return EndedGood(RunToEnd(context_, [&](iscsi_command_cb done, void* end) {
    // Zero for both LBA and block count means the whole unit; with IMMED clear, status comes only
    // after the sync is done.
    return iscsi_synchronizecache10_task(context_, lun_, 0, 0, 0, 0, done, end);
  }));
}

bool IscsiSession::ReadCommand(const std::vector<uint8_t>& cdb, uint32_t length,
                               std::vector<uint8_t>* data) {
  ScsiTask task = CommandTask(cdb, SCSI_XFER_READ, length);
  if (!task) return false;
  task = RunToEnd(context_, std::move(task), nullptr, lun_);
  if (!EndedGood(task)) return false;
  data->assign(task->datain.data, task->datain.data + task->datain.size);
  return true;
}

uint64_t IscsiSession::CapacityBytes() {
  std::vector<uint8_t> capacity;
  if (!ReadCommand({0x9E, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 32, 0, 0}, 32, &capacity) ||
      capacity.size() < 12) {
    return 0;
  }
  // READ CAPACITY(16) returns the last block's address, big-endian, hence the + 1: last 16383 with
  // 512-byte blocks gives 8388608 bytes.
  uint64_t last = 0;
  for (size_t i = 0; i < 8; ++i) last = last << 8 | capacity[i];
  uint32_t length = 0;
  for (size_t i = 8; i < 12; ++i) length = length << 8 | capacity[i];
  return (last + 1) * length;
}

IscsiSession::Outcome IscsiSession::Command(const std::vector<uint8_t>& cdb,
                                            const std::vector<uint8_t>& data_out,
                                            uint32_t read_length) {
  Outcome outcome;
  // Outgoing data decides the direction; `read_length` is ignored when there is any.
  const bool writes = !data_out.empty();
  ScsiTask task = CommandTask(
      cdb, writes ? SCSI_XFER_WRITE : (read_length != 0 ? SCSI_XFER_READ : SCSI_XFER_NONE),
      writes ? uint32_t(data_out.size()) : read_length);
  if (!task) return outcome;
  // Points into the caller's buffer without copying, so both must live until the command ends.
  iscsi_data out{data_out.size(), const_cast<unsigned char*>(data_out.data())};
  task = RunToEnd(context_, std::move(task), writes ? &out : nullptr, lun_);
  if (task) {
    outcome.status = task->status;
    if (task->status == SCSI_STATUS_CHECK_CONDITION) {
      outcome.key = uint8_t(task->sense.key);
      // libiscsi packs both codes into one 16-bit field: 0x2400 splits into asc 0x24 and ascq
      // 0x00.
      outcome.asc = uint8_t(task->sense.ascq >> 8);
      outcome.ascq = uint8_t(task->sense.ascq);
    }
  }
  return outcome;
}

int IscsiSession::LogicalUnitReset() {
  if (context_ == nullptr) return -1;
  return iscsi_task_mgmt_lun_reset_sync(context_, 0);
}

}  // namespace storage_service::e2e

/*
 * Manages the memory and per-command state that let a task object be reused for one command after
 * another. The Reserve methods make room before data moves and report a shortage as false, and the
 * Trim methods give back what is too large to keep. Reset readies the fields for the next command,
 * while Complete and Sent hand the task to its connection, which does the rest.
 */
#include "platform/storage_service/iscsi/task.h"

#include <new>

#include "platform/storage_service/iscsi/connection.h"

namespace storage_service::iscsi {
namespace {
constexpr uint32_t kKeptBufferLength = 1024 * 1024;
// Data-In PDUs a task keeps room for between commands (a 1 MiB read in 8 KiB segments).
constexpr size_t kKeptResponsePdus = 128;
}

bool TaskBuffer::Reserve(uint32_t length) {
  // Testing bytes_ too makes a first Reserve(0) allocate, so success always means a non-null
  // data().
  if (length <= capacity_ && bytes_) return true;
  // aligned_alloc wants a size that is a multiple of the alignment. Growing does not carry over
  // the old contents.
  const uint32_t rounded = (length + kTaskBufferAlignment - 1) / kTaskBufferAlignment *
                           kTaskBufferAlignment;
  bytes_.reset(static_cast<uint8_t*>(std::aligned_alloc(kTaskBufferAlignment,
                                                        rounded ? rounded : kTaskBufferAlignment)));
  capacity_ = bytes_ ? rounded : 0;
  return bytes_ != nullptr;
}

void TaskBuffer::Trim() {
  if (capacity_ > kKeptBufferLength) {
    bytes_.reset();
    capacity_ = 0;
  }
}

// With 20000 bytes, segments of 8192 and bursts of 16384 this gives 2 + 2 + 2 = 6. Neither segment
// nor burst may be 0, as both divide.
bool Task::ReserveResponse(uint32_t length, uint32_t segment, uint32_t burst) {
  // Each burst ends a PDU early at most once; the SCSI Response may follow.
  const size_t pdus = size_t(length) / segment + (size_t(length) + burst - 1) / burst + 2;
  try {
    response_pdus_.reserve(pdus);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

void Task::TrimResponse() {
  if (response_pdus_.capacity() > kKeptResponsePdus) {
    // clear() would keep the capacity; swapping with an empty vector frees it.
    std::vector<OutgoingPdu>().swap(response_pdus_);
  } else {
    response_pdus_.clear();
  }
}

void Task::Reset() {
  command_ = ScsiCommand();
  cdb_.fill(0);
  backend_ = nullptr;
  cmd_sn_ = 0;
  immediate_ = false;
  counted_ = false;
  received_ = 0;
  unsolicited_end_ = 0;
  next_unsolicited_data_sn_ = 0;
  awaiting_unsolicited_ = false;
  held_ = false;
  next_r2t_offset_ = 0;
  next_r2t_sn_ = 0;
  // Entries left in bursts_ need no clearing, since the count of 0 makes them stale.
  burst_count_ = 0;
  refusal_.reset();
  state_ = State::kReceiving;
  aborted_ = false;
  awaited_ = false;
  holds_ = 0;
  parked_ = false;
}

void Task::Complete(const ScsiResult& result) { connection_.CompleteTask(*this, result); }

void Task::Sent() { connection_.ResponseSent(*this); }

}  // namespace storage_service::iscsi

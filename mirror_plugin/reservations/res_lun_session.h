// ResLunSession: what the reservation engine knows of one iSCSI session (one I_T nexus) of the
// mirrored device's logical unit: the initiator port and target it came through, the live
// session bound to it, its persistent-reservation registration and its queue of pending unit
// attentions. The engine owns every record and keeps it after its session ends; the record's own
// lock guards only the unit-attention queue (engine lock first, then record lock), the other
// fields change under the engine's exclusive lock. A record is counted: the engine's list holds
// one reference and every ResLunSessionHold one more, and the last reference frees it, so a
// record that a clean-up takes out stays valid for a thread that found it a moment before.
#pragma once

#include <atomic>
#include <cstdint>

#include "mirror_plugin/runtime/fn_common.h"
#include "mirror_plugin/runtime/locks.h"
#include "mirror_plugin/runtime/string_buf.h"

namespace duplane {

// One pending unit attention: its additional sense code and qualifier.
struct ResLunUnitAttention final : public IntrusiveListItem {
  ResLunUnitAttention(uint8_t asc, uint8_t ascq) : m_asc(asc), m_ascq(ascq) {}
  uint8_t m_asc;
  uint8_t m_ascq;
};

class ResLunSession final : public IntrusiveListItem {
 public:
  // Copies both names; not registered, key 0, no unit attention queued. Null names count as
  // empty. The new record's one reference belongs to whoever links it into the engine's list.
  ResLunSession(const char* target_name, uint32_t session_id, const char* initiator_name_isid,
                bool internal);
  ~ResLunSession() override;

  // Queues the unit attention at the tail unless one with the same codes is queued already
  // (then nothing changes). False only when no memory is left for it (it is then lost).
  bool setUnitAttention(uint8_t asc, uint8_t ascq);
  // Removes the first queued REPORTED LUNS DATA HAS CHANGED (3Fh/0Eh). True when there was one.
  bool clearReportedLunsChanged();
  // Takes the oldest queued unit attention out: true with its codes, false when none is queued.
  bool popUnitAttention(uint8_t* asc, uint8_t* ascq);

  // References: AddReference while the record is known to be alive (in the engine's list under
  // its lock, or held); Release frees the record with the last reference.
  void AddReference() { references_.fetch_add(1, std::memory_order_relaxed); }
  void Release();

  StringBuf m_initiatorNameIsid;
  StringBuf m_sessionTargetName;
  uint32_t m_sessionId;
  bool m_registered = false;
  bool m_internal;
  std::atomic<bool> m_uaPending{false};
  IntrusiveList m_unitAttentions;  // ResLunUnitAttention, guarded by m_lock
  SrwLock m_lock;
  uint64_t m_resKey = 0;  // the wire's 8 bytes read most significant first
  // Set under the engine's exclusive lock when the record leaves the engine's list.
  bool m_retired = false;

 private:
  std::atomic<uint32_t> references_{1};
};

// One counted reference to a record: what the lookups hand out. Empty when nothing was found.
class ResLunSessionHold {
 public:
  ResLunSessionHold() = default;
  // Takes a new reference to `record` (none for null).
  explicit ResLunSessionHold(ResLunSession* record) : record_(record) {
    if (record_ != nullptr) record_->AddReference();
  }
  ResLunSessionHold(ResLunSessionHold&& other) noexcept : record_(other.record_) {
    other.record_ = nullptr;
  }
  ResLunSessionHold& operator=(ResLunSessionHold&& other) noexcept;
  ~ResLunSessionHold() { reset(); }
  ResLunSessionHold(const ResLunSessionHold&) = delete;
  ResLunSessionHold& operator=(const ResLunSessionHold&) = delete;

  ResLunSession* get() const { return record_; }
  ResLunSession* operator->() const { return record_; }
  explicit operator bool() const { return record_ != nullptr; }
  void reset();

 private:
  ResLunSession* record_ = nullptr;
};

}  // namespace duplane

// The sessions known to the persistent-reservation engine of a logical unit and their lookups.
// The engine's session list is guarded by its SRW lock: shared for the lookups, exclusive for
// registration. A record's own SRW lock guards only its unit-attention list. Records returned
// by the lookups stay valid while the engine keeps them (it never removes one while serving).
#pragma once

#include <cstdint>

#include "mirror_plugin/runtime/fn_common.h"
#include "mirror_plugin/runtime/locks.h"
#include "mirror_plugin/runtime/string_buf.h"

namespace duplane {

class ResLunSessionRecord final : public IntrusiveListItem {
 public:
  ResLunSessionRecord(const char* target_name, uint32_t session_id, const char* initiator_name,
                      uint8_t flag_b);
  ~ResLunSessionRecord() override;

  const StringBuf& initiator_name() const { return initiator_name_; }
  const StringBuf& target_name() const { return target_name_; }
  uint32_t session_id() const { return session_id_; }

  // The meaning of the three flags is the reservation engine's.
  uint8_t flag_a = 0;
  uint8_t flag_b;
  uint8_t flag_c = 0;
  IntrusiveList unit_attentions;  // guarded by unit_attention_lock
  SrwLock unit_attention_lock;
  uint64_t reserved = 0;

 private:
  StringBuf initiator_name_;
  StringBuf target_name_;
  uint32_t session_id_;
};

class ResLunSessionEngine {
 public:
  ResLunSessionEngine() = default;
  ResLunSessionEngine(const ResLunSessionEngine&) = delete;
  ResLunSessionEngine& operator=(const ResLunSessionEngine&) = delete;

  // Appends a record for the session (exclusive lock); the engine owns it.
  ResLunSessionRecord* registerSession(const char* target_name, uint32_t session_id,
                                       const char* initiator_name, uint8_t flag_b);

  // The first record, in registration order, of that session id and target name (exact,
  // case-sensitive); null when none.
  ResLunSessionRecord* findSession(const char* target_name, uint32_t session_id);
  // The first record whose target and initiator names both equal the given ones; null when none.
  ResLunSessionRecord* findSessionByNames(const char* target_name, const char* initiator_name);

 private:
  template <typename Match>
  ResLunSessionRecord* Find(Match match);

  SrwLock lock_;
  IntrusiveList sessions_;  // ResLunSessionRecord, guarded by lock_
};

}  // namespace duplane

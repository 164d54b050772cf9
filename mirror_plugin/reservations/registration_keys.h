// The persistent-reservation registrations of a logical unit: one ResLunRegKey per distinct
// registered key, holding one ResLunRegInit per registered I_T nexus (initiator port and
// target) under that key. Plain records: the reservation object owns them and changes them
// under its exclusive engine lock.
#pragma once

#include <cstdint>

#include "mirror_plugin/runtime/fn_common.h"
#include "mirror_plugin/runtime/string_buf.h"

namespace duplane {

struct ResLunRegInit final : public IntrusiveListItem {
  ResLunRegInit(const char* initiator_name_isid, const char* target_name)
      : m_initiatorNameIsid(initiator_name_isid), m_targetName(target_name) {}
  StringBuf m_initiatorNameIsid;
  StringBuf m_targetName;
};

struct ResLunRegKey final : public IntrusiveListItem {
  explicit ResLunRegKey(uint64_t key) : m_key(key) {}
  uint64_t m_key;          // the wire's 8 bytes read most significant first
  IntrusiveList m_inits;   // ResLunRegInit, in the order of registration
  uint32_t m_counter = 0;  // the entries in m_inits
};

}  // namespace duplane

/*
 * Queues and takes out the unit attentions of a session record, and counts the references that
 * decide when the record is freed. Entries join at the tail and leave from the front under the
 * record's lock, while an atomic flag tells callers that do not hold the lock whether the queue is
 * worth a look. A moved hold passes its reference on without touching the count; a reset gives it
 * back.
 */
#include "mirror_plugin/reservations/res_lun_session.h"

#include <new>

#include "mirror_plugin/runtime/service_log.h"

namespace duplane {
namespace {

constexpr uint8_t kAscReportedLunsChanged = 0x3F;
constexpr uint8_t kAscqReportedLunsChanged = 0x0E;

}  // namespace

ResLunSession::ResLunSession(const char* target_name, uint32_t session_id,
                             const char* initiator_name_isid, bool internal)
    : m_initiatorNameIsid(initiator_name_isid),
      m_sessionTargetName(target_name),
      m_sessionId(session_id),
      m_internal(internal) {}

ResLunSession::~ResLunSession() { m_unitAttentions.clear(); }

void ResLunSession::Release() {
  // fetch_sub returns the count before the subtraction, so 1 marks the last reference. The
  // acquire-release order makes what other threads wrote before dropping theirs visible ahead of
  // the delete.
  if (references_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

bool ResLunSession::setUnitAttention(uint8_t asc, uint8_t ascq) {
  // Allocated before the lock is taken, to keep the locked part short; a duplicate therefore shows
  // up only afterwards, and the new entry is freed again.
  auto* attention = new (std::nothrow) ResLunUnitAttention(asc, ascq);
  if (attention == nullptr) {
    LogAlways("Memory allocation!");
    return false;
  }
  LogDetail("Set UA 0x%02x%02x (0x%x) for session 0x%x from %s.", asc, ascq, 0u, m_sessionId,
            m_initiatorNameIsid.c_str());
  SrwExclusiveGuard guard(&m_lock);
  for (IntrusiveListItem* item = m_unitAttentions.begin(); item != m_unitAttentions.end();
       item = item->next()) {
    const auto* queued = static_cast<const ResLunUnitAttention*>(item);
    if (queued->m_asc == asc && queued->m_ascq == ascq) {
      delete attention;
      LogDetail("UA 0x%02x%02x is already set for session 0x%x from %s.", asc, ascq, m_sessionId,
                m_initiatorNameIsid.c_str());
      return true;
    }
  }
  m_uaPending = true;
  m_unitAttentions.push_back(attention);
  return true;
}

bool ResLunSession::clearReportedLunsChanged() {
  if (!m_uaPending) return false;
  LogDetail("Clear UA 0x%02x%02x for session 0x%x from %s.", kAscReportedLunsChanged,
            kAscqReportedLunsChanged, m_sessionId, m_initiatorNameIsid.c_str());
  SrwExclusiveGuard guard(&m_lock);
  for (IntrusiveListItem* item = m_unitAttentions.begin(); item != m_unitAttentions.end();
       item = item->next()) {
    auto* queued = static_cast<ResLunUnitAttention*>(item);
    if (queued->m_asc != kAscReportedLunsChanged || queued->m_ascq != kAscqReportedLunsChanged) {
      continue;
    }
    LogDetail("Cleared an existing UA 0x%02x%02x for session 0x%x from %s.", queued->m_asc,
              queued->m_ascq, m_sessionId, m_initiatorNameIsid.c_str());
    queued->unlink();
    delete queued;
    // The flag falls only with the last entry, under the same lock that raises it; while others
    // remain queued, the gate must still look.
    if (m_unitAttentions.empty()) m_uaPending = false;
    return true;
  }
  return false;
}

bool ResLunSession::popUnitAttention(uint8_t* asc, uint8_t* ascq) {
  SrwExclusiveGuard guard(&m_lock);
  auto* oldest = static_cast<ResLunUnitAttention*>(m_unitAttentions.pop_front());
  if (m_unitAttentions.empty()) m_uaPending = false;
  if (oldest == nullptr) return false;
  *asc = oldest->m_asc;
  *ascq = oldest->m_ascq;
  delete oldest;
  return true;
}

ResLunSessionHold& ResLunSessionHold::operator=(ResLunSessionHold&& other) noexcept {
  // Without this test a hold moved onto itself would release its reference in reset and end up
  // empty.
  if (this != &other) {
    reset();
    record_ = other.record_;
    other.record_ = nullptr;
  }
  return *this;
}

void ResLunSessionHold::reset() {
  if (record_ != nullptr) record_->Release();
  record_ = nullptr;
}

}  // namespace duplane

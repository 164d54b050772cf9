/*
 * Turns the reservation state into a text image for transfer and passes task aborts for preempted
 * sessions to a fence. ExportState writes one header record and then one record per exported
 * session, each made of tab-separated fields and closed by a NUL, with one more NUL ending the
 * list. The field helpers build a record in a string, and PutRecord copies it only if it fits
 * whole. The engine lock is held throughout, so header and sessions describe the same moment.
 */
#include "mirror_plugin/reservations/res_lun_reservation_ex.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/service_log.h"

namespace duplane {
namespace {

void AppendField(std::string& record, const char* text) {
  // The tab goes in front, so a record's first field must be set directly, as ExportState does.
  record.push_back('\t');
  record.append(text);
}

void AppendField(std::string& record, uint32_t number) {
  AppendField(record, std::to_string(number).c_str());
}

void AppendKey(std::string& record, uint64_t key) {
  // Sixteen digits and the NUL; key 0x1234 becomes 0000000000001234.
  char digits[17];
  std::snprintf(digits, sizeof digits, "%016" PRIX64, key);
  AppendField(record, digits);
}

// Writes the record with its NUL when it, the NUL and the final NUL fit in the space left.
bool PutRecord(const std::string& record, uint8_t* buffer, uint32_t size, uint32_t* written) {
  const uint32_t left = size - *written;
  // With size 100 and 90 written, 10 bytes are left: 8 characters fit and bring written to 99, 9
  // do not. At least one byte thus stays for the final NUL, and the subtraction above cannot wrap.
  if (record.size() + 2 > left) return false;
  std::memcpy(buffer + *written, record.data(), record.size());
  *written += uint32_t(record.size()) + 1;  // the NUL is there from the zeroing
  return true;
}

}  // namespace

ResLunReservationEx::ResLunReservationEx(const char* target_name, SessionTaskFence* fence)
    : ResLunReservation(target_name), fence_(fence) {}

ResLunReservationEx::~ResLunReservationEx() = default;

bool ResLunReservationEx::abortSessionTasks(ResLunSession*, ssc::LUMIVANE_SCSI_COMMAND*) {
  FunctionTracer tracer("ResLunReservationEx::abortSessionTasks");
  return true;
}

bool ResLunReservationEx::preemptSessionTasks(ResLunSession* hSession, ssc::LUMIVANE_SCSI_COMMAND*) {
  FunctionTracer tracer("ResLunReservationEx::preemptSessionTasks");
  // Without a fence or a session there is nothing to abort, and the call still succeeds.
  if (fence_ != nullptr && hSession != nullptr) {
    fence_->Abort({hSession->m_sessionTargetName.c_str(), hSession->m_sessionId});
  }
  return true;
}

bool ResLunReservationEx::exportState_CMD_V1(uint8_t* buffer, uint32_t* length) {
  return ExportState(buffer, length, {});
}

bool ResLunReservationEx::ExportState(uint8_t* buffer, uint32_t* length, InternalRecords include) {
  if (buffer == nullptr || length == nullptr || *length == 0) {
    LogAlways("invalid buffer!");
    if (length != nullptr) *length = 0;
    return false;
  }
  // The length carries the buffer's capacity in and the bytes used out, so the capacity is saved
  // before it is overwritten.
  const uint32_t size = *length;
  // Besides clearing old content, this supplies the NULs that PutRecord and the end of the list
  // count on.
  std::memset(buffer, 0, size);
  SrwExclusiveGuard guard(&m_lock);
  LogDetail("exporting reservations (%u regs)...", m_pres.m_numRegs);

  // Fields have no labels, so their order is the format: these eleven must stay in this sequence.
  std::string record(m_targetName.c_str());
  AppendField(record, m_isReserved ? 1u : 0u);
  AppendField(record, m_isPersistent ? 1u : 0u);
  AppendField(record, m_pres.m_generation);
  AppendField(record, m_pres.m_type);
  AppendField(record, m_pres.m_scope);
  AppendField(record, m_pres.m_numRegs);
  AppendKey(record, m_pres.m_resKey);
  AppendField(record, m_sres.m_initiatorNameIsid.c_str());
  AppendField(record, m_sres.m_sessionTargetName.c_str());
  AppendField(record, m_sres.m_sessionId);

  uint32_t written = 0;
  bool fitted = PutRecord(record, buffer, size, &written);
  if (fitted) LogDetail("export: %s", record.c_str());
  for (IntrusiveListItem* item = m_sessions.begin(); fitted && item != m_sessions.end();
       item = item->next()) {
    const auto* session = static_cast<const ResLunSession*>(item);
    // An internal session is left out unless all are asked for or its target is the one named;
    // client sessions are always exported.
    if (session->m_internal && !include.all &&
        (include.target == nullptr || std::strcmp(session->m_sessionTargetName.c_str(), include.target) != 0)) {
      continue;
    }
    record.assign(session->m_initiatorNameIsid.c_str());
    AppendField(record, session->m_sessionId);
    AppendField(record, session->m_sessionTargetName.c_str());
    AppendField(record, session->m_registered ? 1u : 0u);
    AppendKey(record, session->m_resKey);
    // The nexus that holds a single-holder reservation says so in a field of its own.
    if (m_isReserved && m_isPersistent && session->m_registered && IsPersistentHolderNexus(*session)) {
      // This sixth field is present only on the holder's record. Under an All Registrants type no
      // record has it, as IsPersistentHolderNexus is false there.
      AppendField(record, 1u);
    }
    fitted = PutRecord(record, buffer, size, &written);
    if (fitted) LogDetail("export: %s", record.c_str());
  }
  // One record that does not fit fails the whole export: the length becomes 0, though earlier
  // records may remain in the buffer.
  if (!fitted) {
    LogAlways("Buffer is too short (%u)!", size);
    *length = 0;
    return false;
  }
  *length = written + 1;
  LogDetailDump(buffer, *length, "exported reservation (%u bytes)", *length);
  return true;
}

}  // namespace duplane

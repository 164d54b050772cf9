// The import of a partner's reservation state. The buffer is partner input: every field is
// read within the given length (whose last byte becomes the final NUL), numbers are read as C
// integer literals and keys must be 16 hexadecimal digits.
#include <cinttypes>
#include <cstdlib>
#include <new>
#include <string>

#include "mirror_plugin/reservations/res_lun_reservation_ex.h"
#include "mirror_plugin/runtime/service_log.h"

namespace duplane {
namespace {

// Reads the field that starts at `at` up to the next TAB or NUL and moves `at` behind its
// TAB, or onto its NUL. False when the record has ended (no field left).
bool NextField(const uint8_t* buffer, size_t* at, bool* more, std::string* field) {
  // Trace for 7, TAB, 1, NUL: the first call yields "7" and sets `more`, the second yields "1" and
  // stops on the NUL with `more` cleared, the third returns false here. Two TABs in a row yield an
  // empty field, not an end.
  if (!*more) return false;
  const char* start = reinterpret_cast<const char*>(buffer + *at);
  // The scan has no length check of its own: it relies on the NUL that importState_CMD_V1 writes
  // into the last byte.
  size_t length = 0;
  while (start[length] != '\t' && start[length] != '\0') ++length;
  field->assign(start, length);
  *at += length;
  *more = buffer[*at] == '\t';
  if (*more) {
    ++*at;
    // A TAB followed by NUL ends the record early.
    *more = buffer[*at] != '\0';
  }
  return true;
}

// Base 0 lets the prefix choose the radix: "16" and "0x10" both give 16, while "010" gives 8. Text
// without a leading number, the empty field included, gives 0 rather than an error.
uint32_t ReadNumber(const std::string& field) {
  return static_cast<uint32_t>(std::strtoul(field.c_str(), nullptr, 0));
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The 8 key bytes written as 16 hexadecimal digits, either case; false for anything else.
bool ReadKey(const std::string& field, uint64_t* key) {
  if (field.size() != 16) return false;
  // Collected apart from `*key`, so a bad digit leaves the caller's key as it was.
  uint64_t value = 0;
  for (const char c : field) {
    const int digit = HexDigit(c);
    if (digit < 0) return false;
    // The first digit ends up highest: "A1" at the front of the field becomes the top byte, 0xA1.
    value = value << 4 | uint64_t(digit);
  }
  *key = value;
  return true;
}

}  // namespace

// Fills in the holder from the sessions already in the list, so it must run after they are
// imported and with m_pres.m_resKey set. The first registered record with that key wins when
// several share it; with no match the holder names stay untouched.
void ResLunReservationEx::AdoptHolderByKey() {
  for (IntrusiveListItem* item = m_sessions.begin(); item != m_sessions.end(); item = item->next()) {
    const auto* record = static_cast<const ResLunSession*>(item);
    if (!record->m_registered || record->m_resKey != m_pres.m_resKey) continue;
    m_presHolder.m_initiatorNameIsid.Assign(record->m_initiatorNameIsid.c_str());
    m_presHolder.m_sessionTargetName.Assign(record->m_sessionTargetName.c_str());
    LogDetail("pres holder by key: '%s' '%s'", record->m_initiatorNameIsid.c_str(),
              record->m_sessionTargetName.c_str());
    return;
  }
}

// Rebuilds the state from one header record and then one record per session, with fields known by
// their position. A record that stops early leaves the remaining values as they were preset; extra
// fields are logged and skipped. False means a null or empty buffer, a malformed key, a failed
// allocation or a failed registerKey.
bool ResLunReservationEx::importState_CMD_V1(uint8_t* buffer, uint32_t length) {
  if (buffer == nullptr || length == 0) {
    LogAlways("invalid buffer!");
    return false;
  }
  buffer[length - 1] = 0;
  LogDetailDump(buffer, length, "reservations to import (%u bytes)", length);
  SrwExclusiveGuard guard(&m_lock);
  // Runs before a single field is parsed, so a later return of false does not bring back what was
  // there before the call. The exclusive lock spans this and the helpers called below.
  resetState();

  size_t at = 0;
  std::string field;
  uint32_t generation = 0, imported_regs = 0;
  // An empty first record skips the header loop; a one-byte buffer thus imports nothing and still
  // returns true.
  bool more = buffer[at] != '\0';
  for (uint32_t index = 0; NextField(buffer, &at, &more, &field); ++index) {
    switch (index) {
      case 0:
        LogDetail("Remote targetName: '%s'", field.c_str());
        break;
      case 1:
        m_isReserved = ReadNumber(field) != 0;
        LogDetail("Remote isReserved: %u", m_isReserved ? 1u : 0u);
        break;
      case 2:
        m_isPersistent = ReadNumber(field) != 0;
        LogDetail("m_isPersistent: %u", m_isPersistent ? 1u : 0u);
        break;
      case 3:
        generation = ReadNumber(field);
        LogDetail("pres.m_generation: old %u, new %u", m_pres.m_generation, generation);
        break;
      case 4:
        m_pres.m_type = ReadNumber(field);
        LogDetail("pres.m_type: %u", m_pres.m_type);
        break;
      case 5:
        m_pres.m_scope = ReadNumber(field);
        LogDetail("pres.m_scope: %u", m_pres.m_scope);
        break;
      case 6:
        // Kept only for the comparison at the end; m_numRegs itself is not taken from the partner.
        imported_regs = ReadNumber(field);
        LogDetail("pres.m_numRegs: old %u, new %u", m_pres.m_numRegs, imported_regs);
        break;
      case 7:
        if (!ReadKey(field, &m_pres.m_resKey)) {
          LogAlways("Invalid pres.m_resKey: '%s'!", field.c_str());
          return false;
        }
        LogDetail("pres.m_resKey: %016" PRIX64, m_pres.m_resKey);
        break;
      case 8:
        m_sres.m_initiatorNameIsid.Assign(field.c_str());
        LogDetail("sres.m_initiatorNameIsid: '%s'", field.c_str());
        break;
      case 9:
        m_sres.m_sessionTargetName.Assign(field.c_str());
        LogDetail("sres.m_sessionTargetName: '%s'", field.c_str());
        break;
      case 10:
        m_sres.m_sessionId = ReadNumber(field);
        LogDetail("sres.m_sessionId: 0x%x", m_sres.m_sessionId);
        break;

      default:
        LogDetail("Unknown value #%u: '%s'!", index, field.c_str());
        break;
    }
  }
  // Each further non-empty record is a session; the empty record after the last one ends it.
  while (buffer[at] == '\0' && at + 1 < length && buffer[at + 1] != '\0') {
    ++at;
    more = true;
    std::string initiator, target;
    uint32_t session_id = 0;
    bool registered = false, holder = false;
    uint64_t key = 0;
    for (uint32_t index = 0; NextField(buffer, &at, &more, &field); ++index) {
      switch (index) {
        case 0:
          initiator = field;
          LogDetail("initiatorNameIsid: '%s'", field.c_str());
          break;
        case 1:
          session_id = ReadNumber(field);
          LogDetail("sessionId: 0x%x", session_id);
          break;
        case 2:
          target = field;
          LogDetail("sessionTargetName: '%s'", field.c_str());
          break;
        case 3:
          registered = ReadNumber(field) != 0;
          LogDetail("registered: %u", registered ? 1u : 0u);
          break;
        case 4:
          if (!ReadKey(field, &key)) {
            LogAlways("Invalid resKey: '%s'!", field.c_str());
            return false;
          }
          if (registered) LogDetail("resKey: %016" PRIX64, key);
          break;
        case 5:
          holder = ReadNumber(field) != 0;
          LogDetail("holder: %u", holder ? 1u : 0u);
          break;
        default:
          LogDetail("Unknown sess value #%u: '%s'!", index, field.c_str());
          break;
      }
    }
    // A session of this node's own target binds to its live session when that registers again.
    const bool local = SameName(m_targetName, target.c_str());
    if (local) LogDetail("Restore local registration state for %s", initiator.c_str());
    // A local record takes session id 0 instead of the id in the buffer; others keep theirs.
    auto* record = new (std::nothrow)
        ResLunSession(target.c_str(), local ? 0 : session_id, initiator.c_str(), !local);
    if (record == nullptr) {
      LogAlways("Session allocaton error!");
      return false;
    }
    // The list has the record from here on, so the failure path below does not delete it.
    AppendSession(record);
    LogDetail("Imported session: %s 0x%x %s (%s)", target.c_str(), record->m_sessionId,
              initiator.c_str(), local ? "local" : "internal");
    if (registered && !registerKey(record, key, nullptr)) {
      LogAlways("Can't register key!");
      return false;
    }
    if (registered && holder) {
      m_presHolder.m_initiatorNameIsid.Assign(initiator.c_str());
      m_presHolder.m_sessionTargetName.Assign(target.c_str());
    }
  }
  // Set after the session loop, so the imported number stands whatever registerKey did to it.
  m_pres.m_generation = generation;
  // Covers a buffer whose sessions named no holder. An All Registrants type is left out because it
  // has no single holder to look up.
  if (m_isReserved && m_isPersistent && !ssc::IsAllRegistrantsType(m_pres.m_type) &&
      m_presHolder.m_initiatorNameIsid.c_str()[0] == '\0') {
    AdoptHolderByKey();
  }
  // A mismatch either way is logged only; the import still succeeds.
  if (m_pres.m_numRegs < imported_regs) {
    LogDetail(
        "m_pres.m_numRegs != imported NumRegs (%u != %u). The reason can be that internal "
        "sessions weren't exported but they are included in m_numRegs.",
        m_pres.m_numRegs, imported_regs);
  } else if (m_pres.m_numRegs > imported_regs) {
    LogAlways("*** m_pres.m_numRegs != imported NumRegs (%u != %u)", m_pres.m_numRegs,
              imported_regs);
  }
  LogDetail("reservations imported.");
  return true;
}

}  // namespace duplane

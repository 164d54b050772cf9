// The registrations of the reservation object: REGISTER with its key changes, the removal of
// one registration with the end of a reservation it carried, and the removal of the
// registrations of a key or of all keys by CLEAR and PREEMPT.
#include <cinttypes>
#include <new>
#include <optional>

#include "mirror_plugin/reservations/res_lun_reservation.h"
#include "mirror_plugin/runtime/service_log.h"

namespace duplane {
namespace {

// Compares both names, because an initiator port may be registered under one key through several
// targets, each with its own entry. Returns null if the nexus has none.
ResLunRegInit* FindEntry(ResLunRegKey& key, const ResLunSession& record) {
  for (IntrusiveListItem* item = key.m_inits.begin(); item != key.m_inits.end();
       item = item->next()) {
    auto* entry = static_cast<ResLunRegInit*>(item);
    if (SameName(entry->m_initiatorNameIsid, record.m_initiatorNameIsid.c_str()) &&
        SameName(entry->m_targetName, record.m_sessionTargetName.c_str())) {
      return entry;
    }
  }
  return nullptr;
}

// Compares names because an entry has no link to its session. With no issuer no entry matches, so
// none is kept.
bool IsIssuer(const ResLunRegInit& entry, const ResLunSession* issuer) {
  return issuer != nullptr &&
         SameName(entry.m_initiatorNameIsid, issuer->m_initiatorNameIsid.c_str()) &&
         SameName(entry.m_targetName, issuer->m_sessionTargetName.c_str());
}

}  // namespace

// Registers, changes or removes the key of one nexus. It takes no lock and passes take_lock as
// false, so the caller must hold m_lock. It returns false when memory runs out; m_generation is
// left to the caller.
bool ResLunReservation::registerKey(ResLunSession* record, uint64_t key, const uint64_t* existing) {
  (void)existing;  // REGISTER has compared it with the record's key before
  LogDetail("registerKey %016" PRIX64 " for S[%x] from '%s', targetName: '%s'", key,
            record->m_sessionId, record->m_initiatorNameIsid.c_str(),
            record->m_sessionTargetName.c_str());
  // Key 0 means unregister. `release` is true here, so a holder that gives up its registration
  // also ends its reservation. For a nexus without a registration this succeeds and changes
  // nothing.
  if (key == 0) {
    if (record->m_registered) {
      LogDetail("S[%x] RESERVE_OUT: REGISTER Zero - remove key %016" PRIX64 " by init '%s'",
                record->m_sessionId, record->m_resKey, record->m_initiatorNameIsid.c_str());
      unregisterKey(record, true, false);
    } else {
      LogDetail("S[%x] REGISTER Zero: session is not registered!", record->m_sessionId);
    }
    return true;
  }
  if (record->m_registered && record->m_resKey == key) {
    LogDetail("S[%x] RESERVE_OUT: REGISTER the same key %016" PRIX64 ".", record->m_sessionId, key);
    return true;
  }
  ResLunRegKey* regKey = FindRegKey(key);
  // The nexus already has an entry under the new key, though its record does not show that key.
  // The record is brought into line without a new entry, and the counters stay since the entry is
  // already counted. A registration under a different key is dropped first.
  if (regKey != nullptr && FindEntry(*regKey, *record) != nullptr) {
    LogDetail("S[%x] * regKey %016" PRIX64
              " is already registered for init '%s' %s (regs %u, gen %u)",
              record->m_sessionId, key, record->m_initiatorNameIsid.c_str(),
              record->m_sessionTargetName.c_str(), m_pres.m_numRegs, m_pres.m_generation);
    if (record->m_registered) unregisterKey(record, false, false);
    record->m_registered = true;
    record->m_resKey = key;
    return true;
  }
  // Everything the registration needs is allocated before anything changes, so that a lack of
  // memory leaves the registrations as they were.
  ResLunRegKey* created = nullptr;
  if (regKey == nullptr) {
    created = new (std::nothrow) ResLunRegKey(key);
    if (created == nullptr) {
      LogAlways("regKey Memory allocation error!");
      return false;
    }
  }
  auto* entry = new (std::nothrow)
      ResLunRegInit(record->m_initiatorNameIsid.c_str(), record->m_sessionTargetName.c_str());
  if (entry == nullptr) {
    LogAlways("regInit Memory allocation error!");
    // Not yet in m_regKeys, so deleting it is enough; if the key existed before, `created` is null
    // and the delete does nothing.
    delete created;
    return false;
  }
  if (record->m_registered) {
    // The holder that changes its key stays the holder; the reservation reads the new key.
    if (m_isReserved && m_isPersistent && IsPersistentHolderNexus(*record)) {
      // Must follow the allocations and come before record->m_resKey changes, as the message below
      // prints the old key from the record.
      m_pres.m_resKey = key;
      LogDetail("S[%x] RESERVE_OUT: REGISTER change ReservationKey %016" PRIX64 " -> %016" PRIX64
                " (update reservation of type %u).",
                record->m_sessionId, record->m_resKey, key, m_pres.m_type);
    } else {
      LogDetail("S[%x] RESERVE_OUT: REGISTER change ReservationKey %016" PRIX64 " -> %016" PRIX64
                ".",
                record->m_sessionId, record->m_resKey, key);
    }
    // `release` is false so that changing a key does not end the reservation. The old ResLunRegKey
    // may be deleted here, but never regKey, since the same key has returned above. With 2
    // registrations m_numRegs goes to 1 here and back to 2 below.
    unregisterKey(record, false, false);
  }
  if (created != nullptr) {
    LogDetail("S[%x] Add new regKey %016" PRIX64 " by init '%s' %s", record->m_sessionId, key,
              record->m_initiatorNameIsid.c_str(), record->m_sessionTargetName.c_str());
    m_regKeys.push_back(created);
    regKey = created;
  }
  regKey->m_inits.push_back(entry);
  // Both counters go up with the new entry; READ KEYS takes its length from one and its keys from
  // the other.
  ++regKey->m_counter;
  ++m_pres.m_numRegs;
  record->m_registered = true;
  record->m_resKey = key;
  LogDetail("S[%x] Register key %016" PRIX64 " for initiator '%s' %s (regs %u, gen %u)",
            record->m_sessionId, key, record->m_initiatorNameIsid.c_str(),
            record->m_sessionTargetName.c_str(), m_pres.m_numRegs, m_pres.m_generation);
  return true;
}

// Pass take_lock as true only when m_lock is not held: an SRW lock cannot be taken twice by one
// thread and would hang. The guard then lasts until the return, notification included.
bool ResLunReservation::unregisterKey(ResLunSession* record, bool release, bool take_lock) {
  std::optional<SrwExclusiveGuard> guard;
  if (take_lock) guard.emplace(&m_lock);

  if (!record->m_registered) {
    LogDetail("S[%x] unregKey: Session is not registered.", record->m_sessionId);
    return true;
  }
  ResLunRegKey* key = FindRegKey(record->m_resKey);
  // Here and at the missing entry below, false means that the lists do not know the nexus, and
  // nothing has been changed.
  if (key == nullptr) return false;
  LogDetail("Found key %016" PRIX64 " (%d regs).", key->m_key, int(key->m_counter));
  ResLunRegInit* entry = FindEntry(*key, *record);
  if (entry == nullptr) return false;
  // Worked out while the registration is still there, and used at the end, when entry and
  // m_registered are gone.
  const bool held = m_isReserved && m_isPersistent && isReservationHolder(record);
  LogDetail("S[%x] Unregistering key %016" PRIX64 " (%d regs) owned by %s %s", record->m_sessionId,
            key->m_key, int(key->m_counter), entry->m_initiatorNameIsid.c_str(),
            entry->m_targetName.c_str());
  // Unlinked before it is deleted, or the list would keep pointers to freed memory.
  entry->unlink();
  delete entry;
  --key->m_counter;
  --m_pres.m_numRegs;
  record->m_registered = false;
  // A ResLunRegKey lives as long as it has entries, so FindRegKey finds no key without a
  // registration.
  if (key->m_inits.empty()) {
    LV_ASSERT(key->m_counter == 0);
    key->unlink();
    delete key;
  }

  if (release && held) {
    // m_numRegs has already gone down. An All Registrants reservation with 2 registrants survives
    // the first removal with 1 left and ends with the second, at 0. Under the other types the
    // holder's removal ends it at once.
    if (ssc::IsAllRegistrantsType(m_pres.m_type) && m_pres.m_numRegs != 0) {
      LogDetail("ALL REGISTRANTS Reservation is still held by %d regs.", int(m_pres.m_numRegs));
    } else {
      LogDetail("S[%x] Cleaning up Reservation of type %u with key %016" PRIX64,
                record->m_sessionId, m_pres.m_type, m_pres.m_resKey);
      ReleasePersistentReservation();
      if (ssc::KeepsUnregisteredOut(m_pres.m_type)) {
        NotifyLocalSessions(unit_attention::kAscParametersChanged,
                            unit_attention::kAscqReservationsReleased, record, true,
                            "Set UA - Reservations released for session [%x] from %s.");
      }
    }
  }
  return true;
}

// Removes the entries of one key or of all keys and clears m_registered on the matching sessions.
// The reservation is left to the caller. Returns whether anything was removed, which PREEMPT turns
// into GOOD or a conflict. With all_keys false a null `key` matches nothing.
bool ResLunReservation::unregisterKeys(bool all_keys, ResLunSession* issuer, const uint64_t* key,
                                       bool keep_issuer) {
  bool removed = false;
  IntrusiveListItem* item = m_regKeys.begin();
  while (item != m_regKeys.end()) {
    auto* regKey = static_cast<ResLunRegKey*>(item);
    // The next item is fetched first because regKey may be deleted further down; the inner loop
    // does the same for its entries.
    item = item->next();
    if (!all_keys && (key == nullptr || regKey->m_key != *key)) continue;

    IntrusiveListItem* at = regKey->m_inits.begin();
    while (at != regKey->m_inits.end()) {
      auto* entry = static_cast<ResLunRegInit*>(at);
      at = at->next();
      if (keep_issuer && IsIssuer(*entry, issuer)) {
        LogDetail("Keep registration key %016" PRIX64 " owned by %s %s", regKey->m_key,
                  entry->m_initiatorNameIsid.c_str(), entry->m_targetName.c_str());
        continue;
      }
      LogDetail("Unregistering key %016" PRIX64 " owned by %s %s", regKey->m_key,
                entry->m_initiatorNameIsid.c_str(), entry->m_targetName.c_str());
      entry->unlink();
      delete entry;
      --regKey->m_counter;
      --m_pres.m_numRegs;
      removed = true;
    }
    // Entries do not point to sessions, so the records are searched by key. Without this pass they
    // would still claim a registration that the lists no longer have.
    for (IntrusiveListItem* s = m_sessions.begin(); s != m_sessions.end(); s = s->next()) {
      auto* record = static_cast<ResLunSession*>(s);
      if (!record->m_registered || record->m_resKey != regKey->m_key) continue;
      // The issuer's record stays marked, to match the entry kept above.
      if (keep_issuer && record == issuer) continue;
      record->m_registered = false;
      LogDetail(
          "PR: Session [%x] is marked as NOT_REGISTERED (initiatorName: '%s', "
          "sessionTargetName: '%s')",
          record->m_sessionId, record->m_initiatorNameIsid.c_str(),
          record->m_sessionTargetName.c_str());
      // The issuer knows what it has done, and sessions that are not local get no unit attention
      // from here.
      if (record != issuer && IsLocalSession(*record)) {
        // CLEAR takes everything; PREEMPT takes registrations.
        record->setUnitAttention(unit_attention::kAscParametersChanged,
                                 keep_issuer ? unit_attention::kAscqRegistrationsPreempted
                                             : unit_attention::kAscqReservationsPreempted);
      }
      removed = true;
    }
    // If the issuer's entry was kept, the key stays in the list with it.
    if (regKey->m_inits.empty() && regKey->m_counter == 0) {
      regKey->unlink();
      delete regKey;
      removed = true;
    }
    // There is one ResLunRegKey per key, so after the matching one there is nothing left to find.
    if (!all_keys) break;
  }
  return removed;
}

}  // namespace duplane

/*
 * Makes the distributed locks that a node's type calls for and connects each partner to them
 * through two sharers, one for the sections and one for the single-writer locks. The locks are
 * given plain pointers to the sharers, while the vectors here own them, so a sharer has to be
 * unregistered everywhere before it is destroyed. Lookups by id go through Section and
 * SingleWriter, and work on all sections goes through ForEachSection, which skips those this node
 * did not make. Nothing here takes a lock of its own around the vectors.
 */
#include "mirror_plugin/core/device_locks.h"

#include <algorithm>
#include <new>

#include "mirror_plugin/core/ha_enumerations.h"
#include "mirror_plugin/runtime/service_log.h"

namespace duplane {

DeviceLocks::DeviceLocks(uint32_t node_type, uint32_t priority) {
  // Every pointer stays null on these nodes: lookups find nothing and ForEachSection does nothing.
  if (node_type == HEARTBEAT_NODE || node_type == WITNESS_NODE) return;
  // A priority of 1 gives the sharer id 0xD1.
  const uint32_t local = DistributedSharerId(priority);
  auto section = [&](uint16_t id) { return std::make_unique<CDistributedCriticalSection>(id, local); };
  m_pDistSWMR = std::make_unique<CDistributedSingleWriterLocalMultiReader>(kSingleWriterPartners,
                                                                           local);
  m_pDistCritSectSnapshots = section(kSectionSnapshots);
  m_pDistCritSectRestore = section(kSectionRestore);
  // Any other node type stops here with three locks; a synchronous mirror goes on to make the
  // remaining seven.
  if (node_type != SYNCH_MIRROR) return;
  m_pDistCritSectReservation = section(kSectionReservation);
  m_pDistCritSectFailover = section(kSectionFailover);
  m_pDistCritSectSnapshotList = section(kSectionSnapshotList);
  m_pDistCritSectAux = section(kSectionAux);
  m_pDistCritSectCAW = section(kSectionCompareAndWrite);
  m_pDistCritSectODX = section(kSectionCopyOffload);
  m_pDistSWMRAlua =
      std::make_unique<CDistributedSingleWriterLocalMultiReader>(kSingleWriterAlua, local);
}

DeviceLocks::~DeviceLocks() {
  // Comes first so that a reset task still waiting gives up; otherwise the destruction of its
  // section below would wait for it longer.
  Close();
  for (auto* section : {&m_pDistCritSectSnapshotList, &m_pDistCritSectReservation,
                        &m_pDistCritSectSnapshots, &m_pDistCritSectRestore,
                        &m_pDistCritSectFailover, &m_pDistCritSectAux, &m_pDistCritSectODX,
                        &m_pDistCritSectCAW}) {
    section->reset();
  }
  // The sharers are not touched in this body: as members they are destroyed after it, when no lock
  // is left to use them.
  m_pDistSWMR.reset();
  m_pDistSWMRAlua.reset();
}

// The switch picks the owning pointer and not the lock itself, which keeps two cases apart: for
// kSectionAux on an asynchronous replica *mapped is true and the result null, while for an unknown
// id *mapped is false.
CDistributedCriticalSection* DeviceLocks::Section(uint16_t id, bool* mapped) const {
  const std::unique_ptr<CDistributedCriticalSection>* found = nullptr;
  switch (id) {
    case kSectionReservation: found = &m_pDistCritSectReservation; break;
    case kSectionSnapshots: found = &m_pDistCritSectSnapshots; break;
    case kSectionRestore: found = &m_pDistCritSectRestore; break;
    case kSectionFailover: found = &m_pDistCritSectFailover; break;
    case kSectionCompareAndWrite: found = &m_pDistCritSectCAW; break;
    case kSectionSnapshotList: found = &m_pDistCritSectSnapshotList; break;
    case kSectionAux: found = &m_pDistCritSectAux; break;
    case kSectionCopyOffload: found = &m_pDistCritSectODX; break;
    default: break;
  }
  *mapped = found != nullptr;
  return found != nullptr ? found->get() : nullptr;
}

CDistributedSingleWriterLocalMultiReader* DeviceLocks::SingleWriter(uint16_t id,
                                                                    bool* mapped) const {
  *mapped = id == kSingleWriterPartners || id == kSingleWriterAlua;
  if (id == kSingleWriterPartners) return m_pDistSWMR.get();
  return id == kSingleWriterAlua ? m_pDistSWMRAlua.get() : nullptr;
}

// A new section needs an entry in this list as well as a case in Section, or closing and the
// dropping of entries would pass it by. The single-writer locks are not visited.
void DeviceLocks::ForEachSection(const std::function<void(CDistributedCriticalSection&)>& act) const {
  for (uint16_t id : {kSectionReservation, kSectionSnapshots, kSectionRestore, kSectionFailover,
                      kSectionCompareAndWrite, kSectionSnapshotList, kSectionAux,
                      kSectionCopyOffload}) {
    bool mapped = false;
    if (CDistributedCriticalSection* section = Section(id, &mapped)) act(*section);
  }
}

void DeviceLocks::Close() {
  ForEachSection([](CDistributedCriticalSection& section) { section.Close(); });
}

void DeviceLocks::DropEntriesOf(uint32_t partner_priority) {
  const uint32_t id = DistributedSharerId(partner_priority);
  ForEachSection([id](CDistributedCriticalSection& section) { section.DropEntriesOf(id); });
}

// `both_mirrors` may be true only when this node is a synchronous mirror, as the further locks are
// null on any other.
bool DeviceLocks::AddPartner(CHAPartnerNode* partner, uint32_t partner_priority,
                             bool both_mirrors, void* device) {
  const uint32_t id = DistributedSharerId(partner_priority);
  std::unique_ptr<CDistributedCriticalSectionPartnerNodeSharer> section(
      new (std::nothrow) CDistributedCriticalSectionPartnerNodeSharer(
          id, partner, &PartnerSendFailedCallback, device));
  std::unique_ptr<CDistributedSingleWriterLocalMultiReaderPartnerNodeSharer> writer(
      new (std::nothrow) CDistributedSingleWriterLocalMultiReaderPartnerNodeSharer(
          id, partner, &PartnerSendFailedCallback, device));
  // Checked before the first registration, so a failure leaves no lock with a pointer to a sharer
  // that is about to be freed.
  if (!section || !writer) return false;
  m_pDistSWMR->RegisterDistSharer(writer.get());
  m_pDistCritSectRestore->RegisterDistSharer(section.get());
  m_pDistCritSectSnapshots->RegisterDistSharer(section.get());
  if (both_mirrors) {
    for (CDistributedCriticalSection* lock :
         {m_pDistCritSectReservation.get(), m_pDistCritSectSnapshotList.get(),
          m_pDistCritSectCAW.get(), m_pDistCritSectFailover.get(), m_pDistCritSectAux.get(),
          m_pDistCritSectODX.get()}) {
      lock->RegisterDistSharer(section.get());
    }
    m_pDistSWMRAlua->RegisterDistSharer(writer.get());
  }
  // The move changes the owner but not the sharer's address, so the pointers just registered stay
  // valid even when the vector grows.
  section_sharers.push_back(std::move(section));
  writer_sharers.push_back(std::move(writer));
  return true;
}

// `both_mirrors` must be the value given to AddPartner: with false after true, the further locks
// would keep pointers to destroyed sharers.
void DeviceLocks::RemovePartner(uint32_t partner_priority, bool both_mirrors) {
  const uint32_t id = DistributedSharerId(partner_priority);
  const auto section = std::find_if(section_sharers.begin(), section_sharers.end(),
                                    [id](const auto& sharer) { return sharer->GetId() == id; });
  if (section != section_sharers.end()) {
    m_pDistCritSectRestore->UnregisterDistSharer(section->get());
    m_pDistCritSectSnapshots->UnregisterDistSharer(section->get());
    if (both_mirrors) {
      for (CDistributedCriticalSection* lock :
           {m_pDistCritSectReservation.get(), m_pDistCritSectSnapshotList.get(),
            m_pDistCritSectCAW.get(), m_pDistCritSectFailover.get(), m_pDistCritSectAux.get(),
            m_pDistCritSectODX.get()}) {
        lock->UnregisterDistSharer(section->get());
      }
    }
    // Destroys the sharer, so it has to follow the last unregistration.
    section_sharers.erase(section);
  }
  // Looked up on its own, so a missing section sharer does not keep the writer sharer from being
  // removed.
  const auto writer = std::find_if(writer_sharers.begin(), writer_sharers.end(),
                                   [id](const auto& sharer) { return sharer->GetId() == id; });
  if (writer != writer_sharers.end()) {
    m_pDistSWMR->UnregisterDistSharer(writer->get());
    if (both_mirrors) m_pDistSWMRAlua->UnregisterDistSharer(writer->get());
    writer_sharers.erase(writer);
  }
}

void DeviceLocks::PartnerSendFailedCallback(CHAPartnerNode* partner, void* device) {
  if (partner == nullptr) LogAssertFailed("HADevice", __LINE__, "p_pPartnerNode");
  if (device == nullptr) LogAssertFailed("HADevice", __LINE__, "p_pContext");
}

}  // namespace duplane

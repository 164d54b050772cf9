// The distributed locks of one mirrored device and the sharers through which they reach its
// partners, made by node type when the device is created and released when it closes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "mirror_plugin/core/distributed_critical_section.h"
#include "mirror_plugin/core/distributed_partner_sharers.h"
#include "mirror_plugin/core/distributed_single_writer_lock.h"

namespace duplane {

struct DeviceLocks {
  // The locks of a node of `node_type` whose priority is `priority` (its sharer id is
  // priority + 0xD0): none on a heartbeat or witness node; the single-writer lock 0xCCC7 and the
  // sections 0xCCC2 and 0xCCC3 on every other node; all ten on a synchronous mirror.
  DeviceLocks(uint32_t node_type, uint32_t priority);
  // The sections go first (each waits for its reset task), then the single-writer locks (each
  // waits for its readers), then the sharers they used.
  ~DeviceLocks();
  DeviceLocks(const DeviceLocks&) = delete;
  DeviceLocks& operator=(const DeviceLocks&) = delete;

  // The section or single-writer lock of `id`, null when this node has none; `*mapped` tells
  // whether the id is one of the device's at all (a receiver answers 4 for an unmapped one, and
  // 1 for a mapped one that this node did not make).
  CDistributedCriticalSection* Section(uint16_t id, bool* mapped) const;
  CDistributedSingleWriterLocalMultiReader* SingleWriter(uint16_t id, bool* mapped) const;
  // Tells every section that the device closes: a reset task still waiting gives up.
  void Close();
  // Makes the two sharers of partner `partner` (id: `partner_priority` + 0xD0) and registers
  // them: the single-writer sharer with 0xCCC7, the section sharer with 0xCCC3 and 0xCCC2, and
  // when this node and the partner are both synchronous mirrors with every other lock too. False
  // when a sharer cannot be allocated (nothing is registered then). Not on a heartbeat or
  // witness node, which has no locks.
  bool AddPartner(CHAPartnerNode* partner, uint32_t partner_priority, bool both_mirrors,
                  void* device);
  // Unregisters the two sharers of the partner of `partner_priority` from every lock that
  // AddPartner registered them with and destroys them; nothing when it has none.
  void RemovePartner(uint32_t partner_priority, bool both_mirrors);
  // Drops what the partner of `partner_priority` holds in every section (its sharers stay):
  // the first step of its removal, taken before the removal waits for anything.
  void DropEntriesOf(uint32_t partner_priority);
  // What a sharer calls when it could not send to its partner: the device learns of the
  // partner's failure through its channels, so nothing more is done.
  static void PartnerSendFailedCallback(CHAPartnerNode* partner, void* device);

  // Runs `act` on each section this node has.
  void ForEachSection(const std::function<void(CDistributedCriticalSection&)>& act) const;

  std::vector<std::unique_ptr<CDistributedCriticalSectionPartnerNodeSharer>> section_sharers;
  std::vector<std::unique_ptr<CDistributedSingleWriterLocalMultiReaderPartnerNodeSharer>>
      writer_sharers;
  std::unique_ptr<CDistributedSingleWriterLocalMultiReader> m_pDistSWMR;
  std::unique_ptr<CDistributedSingleWriterLocalMultiReader> m_pDistSWMRAlua;
  std::unique_ptr<CDistributedCriticalSection> m_pDistCritSectReservation;
  std::unique_ptr<CDistributedCriticalSection> m_pDistCritSectSnapshots;
  std::unique_ptr<CDistributedCriticalSection> m_pDistCritSectRestore;
  std::unique_ptr<CDistributedCriticalSection> m_pDistCritSectFailover;
  std::unique_ptr<CDistributedCriticalSection> m_pDistCritSectCAW;
  std::unique_ptr<CDistributedCriticalSection> m_pDistCritSectSnapshotList;
  std::unique_ptr<CDistributedCriticalSection> m_pDistCritSectAux;
  std::unique_ptr<CDistributedCriticalSection> m_pDistCritSectODX;
};

}  // namespace duplane

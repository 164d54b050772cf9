/*
 * Decides whether this node may bring itself back as the valid copy without an administrator, and
 * acts on it. AutoRestore_i gathers the statuses in this node's header and wraps the cache check
 * and the partner requests in callbacks, so that DecideAutoRestore asks only when it needs to.
 * Judge settles each pair of nodes through a table indexed by the four statuses the two hold of
 * themselves and each other. If the node does not restore and serves no clients, partners that
 * reported themselves in step may be marked synchronized here.
 */
#include "mirror_plugin/core/auto_restore.h"

#include <cstddef>
#include <string>
#include <vector>

#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/header/header_document.h"
#include "mirror_plugin/link/partner_node.h"
#include "mirror_plugin/link/partner_payloads.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/error.h"

namespace duplane {
namespace {

constexpr char kAutoRestore[] = "CHADevice::AutoRestore_i";

// 1 lets the node of higher priority win, 0 the one of lower priority, and -1 decides nothing. The
// index is built in PartnerSyncStatusTable.
constexpr int kPartnerSyncStatusTable[16] = {-1, 0, 1, 0, 1, -1, 1, 1, 0, 0, -1, 0, 1, 1, 1, 1};

enum class Winner { kThisNode, kPartner, kUndecided };

// The pair's verdict, seen from this node.
Winner Judge(const AutoRestoreFacts& facts, const AutoRestorePartner& partner,
             const PartnerStatuses& answer) {
  // The smaller number is the higher priority. It decides whose statuses go in as `lower`, so that
  // with different priorities both nodes look up the same entry.
  const bool this_higher = facts.own_priority < partner.priority;
  const int entry = this_higher ? PartnerSyncStatusTable(answer.own, answer.of_requester,
                                                         facts.own_status, partner.recorded)
                                : PartnerSyncStatusTable(facts.own_status, partner.recorded,
                                                         answer.own, answer.of_requester);
  if (entry < 0) return Winner::kUndecided;
  // The entry names a rank, turned here into a node. With all four in step the entry is 1: the
  // higher node gets kThisNode, the lower one kPartner.
  return (entry == 1) == this_higher ? Winner::kThisNode : Winner::kPartner;
}

// Whether some pair of statuses the partner could report would make it win.
bool PartnerCanWin(const AutoRestoreFacts& facts, const AutoRestorePartner& partner) {
  // Tries all four possible answers. If a node of higher priority is in step and has recorded the
  // partner as not, the entries are 2, 6, 10 and 14, and none of them lets the partner win.
  for (uint32_t own = 0; own < 2; ++own) {
    for (uint32_t of_requester = 0; of_requester < 2; ++of_requester) {
      if (Judge(facts, partner, {own, of_requester, false}) == Winner::kPartner) return true;
    }
  }
  return false;
}

uint32_t Bit(uint32_t status) { return status == kHeaderStatusSync ? 1 : 0; }

// A node out of step asks only partners it holds as synchronized for its synchronisation, and a
// partner it gave up before it went out itself holds the copy and waits to be asked: nothing
// would ever change. Such a partner that reports itself in step, in its header and live, is
// taken at its word, so that the next cycle asks it.
void TakeWordOfPartnerInStep(CHAPartnerNode* partner) {
  if (partner->GetNodeType() != SYNCH_MIRROR ||
      partner->GetSyncStatus() == HA_SYNC_STATUS_SYNCHRONIZED) {
    return;
  }
  SyncStatusRecord live;
  // The live state is asked for as well, and a failed request changes nothing.
  if (partner->SendPartnerSynchronizationStatusAndProgressRequestCommand(&live) !=
          os::kErrorSuccess ||
      live.status != HA_SYNC_STATUS_SYNCHRONIZED) {
    return;
  }
  LogAlways("%s: The partner '%s' holds the valid copy but was held not synchronized here; it "
            "is taken as synchronized so that it synchronizes this node.",
            kAutoRestore, partner->Name());
  partner->SetSyncStatus(HA_SYNC_STATUS_SYNCHRONIZED);
}

}  // namespace

int PartnerSyncStatusTable(uint32_t lower_own, uint32_t lower_of_higher, uint32_t higher_own,
                           uint32_t higher_of_lower) {
  // All four in step give 8 + 4 + 2 + 1 = 15; both nodes in step but each holding the other as not
  // give 8 + 2 = 10, which is undecided.
  return kPartnerSyncStatusTable[8 * Bit(lower_own) + 4 * Bit(lower_of_higher) +
                                 2 * Bit(higher_own) + Bit(higher_of_lower)];
}

// Works in two passes. The first asks only partners that could win and gives up when one does or
// cannot be reached; the second, needed when nothing has spoken for this node yet, asks all
// partners and passes over those that do not answer.
bool DecideAutoRestore(const AutoRestoreFacts& facts) {
  size_t synchronous = 0;
  for (const AutoRestorePartner& partner : facts.partners) {
    if (partner.synchronous_mirror) ++synchronous;
  }
  // A copy that may have lost cached writes at an unclean stop never wins by itself.
  if (synchronous != 0 && !facts.correct_shutdown && !facts.was_active &&
      facts.cache() != WriteBackCache::kAbsent) {
    LogAlways("%s: The node stopped uncleanly with a write-back cache; no automatic restore.",
              kAutoRestore);
    return false;
  }
  // Without a synchronous partner the node restores unless a partner speaks against it below.
  bool restore = synchronous == 0;
  for (size_t i = 0; i < facts.partners.size(); ++i) {
    const AutoRestorePartner& partner = facts.partners[i];
    if (!PartnerCanWin(facts, partner)) continue;
    PartnerStatuses answer;
    // This partner might hold the better copy, so without its answer the node must not restore.
    if (!facts.ask(i, &answer)) return false;
    switch (Judge(facts, partner, answer)) {
      case Winner::kThisNode:
        restore = true;
        break;
      case Winner::kUndecided:
        break;
      case Winner::kPartner: {
        const bool all_sync =
            facts.own_status == kHeaderStatusSync && partner.recorded == kHeaderStatusSync &&
            answer.own == kHeaderStatusSync && answer.of_requester == kHeaderStatusSync;
        // The partner's win is set aside only when all four statuses are in step, the partner
        // stopped uncleanly and this node is known to have a cache.
        if (answer.correct_shutdown || !all_sync || facts.cache() != WriteBackCache::kPresent) {
          return false;
        }
        restore = true;
        break;
      }
    }
  }
  if (restore) return true;
  size_t k = 1;
  for (size_t i = 0; i < facts.partners.size(); ++i) {
    PartnerStatuses answer;
    if (!facts.ask(i, &answer)) continue;
    switch (Judge(facts, facts.partners[i], answer)) {
      case Winner::kThisNode:
        // An answer with neither status in step is weak support and must come as often as there
        // are synchronous partners. With two, the first raises `k` to 2 and the second restores;
        // if one stays silent, the node waits.
        if (k < synchronous && answer.own == kHeaderStatusNotSync &&
            answer.of_requester == kHeaderStatusNotSync) {
          ++k;
        } else {
          restore = true;
        }
        break;
      case Winner::kUndecided:
        break;
      case Winner::kPartner:
        // Partners are asked anew in this pass, so an answer may differ from the first one; a win
        // for the partner overrides any support found so far.
        return false;
    }
  }
  return restore;
}

void CHADevice::AutoRestore_i() {
  FunctionTracer trace(kAutoRestore);
  AutoRestoreFacts facts;
  facts.own_priority = priority_;
  facts.correct_shutdown = node_correct_shutdown_.load();
  facts.was_active = get_is_node_was_active();
  // The header's statuses, one item at a time under the document's lock; none without header.
  auto recorded = [this](const char* name) {
    if (!header_) return kHeaderStatusNotSync;
    // Held for this one lookup only, so the header is not locked while partners are asked.
    CountingCriticalSectionGuard hold(&header_->lock());
    HeaderNodeRef node = header_->GetNamedNode(name, true);
    return !node.empty() && node.GetChild("sync_status").GetInt32() == 1 ? kHeaderStatusSync
                                                                         : kHeaderStatusNotSync;
  };
  facts.own_status = recorded(kLocalNodeName);
  for (CHAPartnerNode* partner : m_PartnerNodes) {
    facts.partners.push_back({partner->GetNodeType() == SYNCH_MIRROR, partner->GetPriority(),
                              recorded(partner->Name())});
  }
  facts.cache = [this] {
    if (m_StorageDevice.HasCache()) return WriteBackCache::kPresent;
    // The thread's error belongs to the HasCache call just made, so no other call may come between
    // them.
    return os::ThreadError() == os::kErrorNotFound ? WriteBackCache::kAbsent
                                                   : WriteBackCache::kUnknown;
  };
  std::vector<bool> in_step(m_PartnerNodes.size(), false);
  facts.ask = [this, &in_step](size_t index, PartnerStatuses* answer) {
    SyncStatusesReply reply;
    // A failed request leaves `answer` unset, so callers must not use it after false.
    if (m_PartnerNodes[index]->SendPartnerSynchronizationStatusesRequest(&reply) !=
        os::kErrorSuccess) {
      LogAlways("%s: The statuses of partner '%s' could not be had.", kAutoRestore,
                m_PartnerNodes[index]->Name());
      return false;
    }
    *answer = {reply.own_status == 1 ? kHeaderStatusSync : kHeaderStatusNotSync,
               reply.status_of_requester == 1 ? kHeaderStatusSync : kHeaderStatusNotSync,
               reply.correct_shutdown != 0};
    // Remembered for the step after the decision; a partner that was never asked or never answered
    // stays false.
    in_step[index] = answer->own == kHeaderStatusSync;
    return true;
  };
  if (DecideAutoRestore(facts)) {
    LogAlways("%s: The current node '%s' holds the valid copy and restores itself.", kAutoRestore,
              TargetName().c_str());
    RestoreCurrentNode(nullptr);
    return;
  }
  // A node that serves clients is not waiting to be synchronized, so its view of the partners
  // stays as it is.
  if (ServesClients()) return;
  for (size_t i = 0; i < m_PartnerNodes.size(); ++i) {
    if (in_step[i]) TakeWordOfPartnerInStep(m_PartnerNodes[i]);
  }
}

}  // namespace duplane

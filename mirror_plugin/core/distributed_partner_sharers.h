// The sharers through which a mirrored device's distributed locks reach a partner node: each
// sends its lock's commands as the partner command of that lock (through the sync channel, else
// the heartbeat channel) and tells the device, through its send-failure callback, when a command
// could not be sent. The device owns them, one of each per partner.
#pragma once

#include <cstdint>

#include "mirror_plugin/core/distributed_critical_section.h"
#include "mirror_plugin/core/distributed_single_writer_lock.h"

namespace duplane {

class CHAPartnerNode;

// Called with the partner and the context when a lock command could not be sent to it.
using PartnerSendFailedCallback = void (*)(CHAPartnerNode* partner, void* context);

class CDistributedCriticalSectionPartnerNodeSharer final
    : public CDistributedCriticalSectionSharer {
 public:
  CDistributedCriticalSectionPartnerNodeSharer(uint32_t id, CHAPartnerNode* partner,
                                               PartnerSendFailedCallback send_failed,
                                               void* context);
  virtual ~CDistributedCriticalSectionPartnerNodeSharer() = default;

  bool SendCommand(uint16_t section_id, uint32_t command_id, uint16_t entry_id,
                   uint32_t* result) override;
  // A valid sync channel, else a valid heartbeat channel, neither known to have lost its
  // connection (a partner just gone is skipped rather than waited for a whole send time-out).
  bool IsConnectionValid() override;

 private:
  CHAPartnerNode* m_pPartnerNode;
  PartnerSendFailedCallback send_failed_;
  void* context_;
};

class CDistributedSingleWriterLocalMultiReaderPartnerNodeSharer final
    : public CDistributedSingleWriterLocalMultiReaderSharer {
 public:
  CDistributedSingleWriterLocalMultiReaderPartnerNodeSharer(uint32_t id, CHAPartnerNode* partner,
                                                            PartnerSendFailedCallback send_failed,
                                                            void* context);
  virtual ~CDistributedSingleWriterLocalMultiReaderPartnerNodeSharer() = default;

  bool SendCommand(uint16_t lock_id, uint32_t command_id, uint32_t* result) override;
  // The channels' last result, sync then heartbeat: nothing is sent to find out.
  bool IsConnectionValid() override;

 private:
  CHAPartnerNode* m_pPartnerNode;
  PartnerSendFailedCallback send_failed_;
  void* context_;
};

}  // namespace duplane

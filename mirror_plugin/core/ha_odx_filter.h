// CHADeviceSscFilterExtendedCopyODX: the token copy offload of a mirrored device, so that a
// token taken through one node can be used through another. POPULATE TOKEN runs on every
// synchronized partner in two phases, each a partner task this node polls: the partners validate
// and list the same operation with the same ROD identifier (so their tokens come out equal)
// before it is listed here, and read the same ranges beside this node's read. WRITE USING TOKEN
// runs on the node that receives it with the ROD it finds there. Only writes that carry a
// session are counted in; every write invalidates the RODs it meets, the partner data write
// included, so a write through either node fails the token on both.
//
// CHAPopulateTokenOperation is the receiving node's populate, CHAPartnerPopulateTokenOperation
// the one a partner runs. The partners are reached through PopulatePartners, which the device
// gives (and a test scripts). Client hooks run on request threads, the partner entry points on
// the device's task threads, the execution phase on a pool worker.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mirror_plugin/copy_offload/odx_filter.h"
#include "mirror_plugin/copy_offload/populate_token_operation.h"

namespace duplane {

class CDistributedCriticalSection;

// How long a partner's phase task may run before the partner is taken as failed.
inline constexpr uint32_t kDefaultPartnerTaskLimitMs = 60000;
inline constexpr uint32_t kPartnerTaskPollMs = 1000;
inline constexpr uint32_t kPartnerTaskResultLength = 20;

// The partners of one phase, held still while the object lives (the device holds its partner
// list's lock as a reader). Index i names the i-th partner of the list.
class PopulatePartners {
 public:
  virtual ~PopulatePartners() = default;
  virtual size_t Count() = 0;
  virtual std::string Name(size_t i) = 0;
  // A valid synchronisation channel and synchronized: the partner takes part in the phases.
  virtual bool Qualifies(size_t i) = 0;
  virtual uint64_t NewTaskId() = 0;
  // Each 0 when the partner took the command.
  virtual uint32_t SendInit(size_t i, uint64_t task_id, const std::vector<uint8_t>& request) = 0;
  virtual uint32_t SendExec(size_t i, uint64_t task_id, uint32_t list_id) = 0;
  // The task's status (0 done, 997 running, else failed), error and 20-byte result: 0 when the
  // question was carried.
  virtual uint32_t Poll(size_t i, uint64_t task_id, uint32_t* status, uint32_t* error,
                        uint8_t* result) = 0;
  virtual uint32_t SendAbort(size_t i, uint32_t list_id) = 0;
  // Hands a partner that failed to the failure resolution: true when this node shut down.
  virtual bool Resolve(size_t i) = 0;
};

// What the mirrored device gives its filter: its partners for one phase and its lock.
class OdxMirror {
 public:
  virtual ~OdxMirror() = default;
  virtual std::unique_ptr<PopulatePartners> TakePartners() = 0;
  // A client's COPY OPERATION ABORT on every synchronized partner, then on this node.
  virtual void AbortEverywhere(ssc::LUMIVANE_SCSI_COMMAND* command, CCopyManager* manager) = 0;
};

class CHADeviceSscFilterExtendedCopyODX : public SscFilterExtendedCopyODX {
 public:
  // `odx_lock` (may be null) is the section all nodes share for token commands.
  CHADeviceSscFilterExtendedCopyODX(SscScsiCommandExecutorEx* executor, OdxMirror* mirror,
                                    CDistributedCriticalSection* odx_lock, CCopyManager* manager);

  uint32_t onBeforeExec(ssc::LUMIVANE_SCSI_COMMAND* command) override;
  // COPY OPERATION ABORT on every node; GOOD.
  uint32_t CopyOperationAbort(ssc::LUMIVANE_SCSI_COMMAND* command) override;
  uint32_t onPopulateToken(ssc::LUMIVANE_SCSI_COMMAND* command) override;
  uint32_t onReceiveRODTokenInfo(ssc::LUMIVANE_SCSI_COMMAND* command) override;

  // The partner side of the phases, each leaving status and sense in `command`.
  virtual uint8_t onPopulateTokenInitFromPartner(ssc::LUMIVANE_SCSI_COMMAND* command,
                                                 uint64_t rod_unique_id);
  virtual uint8_t onPopulateTokenExecFromPartner(ssc::LUMIVANE_SCSI_COMMAND* command,
                                                 uint32_t list_id);
  virtual void onReceiveRODTokenInfoFromPartner(ssc::LUMIVANE_SCSI_COMMAND* command);
  // The abort's own answer: unlike a client's, an unknown list identifier is refused.
  virtual uint8_t onCopyAbortOperationFromPartner(ssc::LUMIVANE_SCSI_COMMAND* command);

  OdxMirror* mirror() const { return mirror_; }
  // The limit of one partner task's polls (the device's setting).
  uint32_t partner_task_limit_ms() const { return partner_task_limit_ms_; }
  void set_partner_task_limit_ms(uint32_t limit) { partner_task_limit_ms_ = limit; }

 protected:
  bool CountsWrite(const ssc::LUMIVANE_SCSI_COMMAND& command) override;

 private:
  OdxMirror* const mirror_;
  CDistributedCriticalSection* const odx_lock_;
  uint32_t partner_task_limit_ms_ = kDefaultPartnerTaskLimitMs;
};

class CHAPopulateTokenOperation final : public CPopulateTokenOperation {
 public:
  CHAPopulateTokenOperation(ssc::LUMIVANE_SCSI_COMMAND* command,
                            CHADeviceSscFilterExtendedCopyODX* filter,
                            SscScsiCommandExecutorEx* executor, CCopyManager* manager,
                            uint64_t rod_unique_id);
  // Validated here, then on every qualifying partner: 0; 1 with the command answered (the
  // partners that had listed it are told to abort it).
  uint32_t InitializeAndValidate() override;
  // The partners' reads started, this node's read, then (without IMMED) the partners awaited
  // and the client answered.
  uint32_t copyOperationWorker() override;

 private:
  ~CHAPopulateTokenOperation() override = default;

  CHADeviceSscFilterExtendedCopyODX* const ha_filter_;
  std::vector<uint8_t> partner_request_;
};

class CHAPartnerPopulateTokenOperation final : public CPopulateTokenOperation {
 public:
  using CPopulateTokenOperation::CPopulateTokenOperation;
  // With IMMED the read goes on in the background; otherwise it runs here and the command gets
  // its answer: 1.
  uint32_t Execute() override;

 private:
  ~CHAPartnerPopulateTokenOperation() override = default;
};

}  // namespace duplane

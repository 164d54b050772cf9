// SscFilterExtendedCopy: gives a block device EXTENDED COPY (0x83, the LID1 and LID4 parameter
// lists) of exactly one block-to-block segment, COPY OPERATION ABORT and RECEIVE COPY OPERATING
// PARAMETERS (0x84 / 0x03) when the device itself has no copy offload. A copy is one READ of the
// whole source range into one buffer and one WRITE of it to the destination, through the
// executor; the source and destination are the filter's own device (CSCD id 0xFFFF) or LUNs the
// executor opens by their identification descriptors. The filter also serves the third-party
// copy VPD page (0x8F), sets the 3PC bit of the standard INQUIRY data, lists page 0x8F among the
// supported pages, and learns the block size from the READ CAPACITY(10) answers it sees.
//
// Hooks run on the device's request threads; a copy that reads from another LUN continues on the
// threads the executor completes commands on. Each copy owns its record; the block size is read
// and written atomically, the page and parameters are built before the filter serves commands.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>

#include "mirror_plugin/filters/ssc_filter.h"
#include "mirror_plugin/runtime/internal_scsi_command.h"

namespace duplane {

class SscFilterExtendedCopy;

inline constexpr uint8_t kOpThirdPartyCopyOut = 0x83;
inline constexpr uint8_t kOpThirdPartyCopyIn = 0x84;
inline constexpr uint8_t kThirdPartyCopyPage = 0x8F;
inline constexpr uint16_t kOwnDeviceCscd = 0xFFFF;
inline constexpr uint32_t kXCopyVpdPageCapacity = 2048;
inline constexpr uint32_t kXCopyOperationParamsCapacity = 61;
inline constexpr uint8_t kSenseCopyAborted = 0x0A;
inline constexpr uint8_t kAscCopyTarget = 0x0D;
inline constexpr uint8_t kAscqTargetNotReachable = 0x02;

// One running EXTENDED COPY: pointers into the client's parameter data, the READ and then the
// WRITE of the copy, and the LUNs opened for the CSCD descriptors.
struct XCopyOperation {
  ssc::LUMIVANE_SCSI_COMMAND* command = nullptr;
  SscFilterExtendedCopy* filter = nullptr;
  const uint8_t* cscd_descriptors = nullptr;
  const uint8_t* segment_descriptors = nullptr;
  uint32_t cscd_count = 0;
  uint32_t segment_count = 0;
  uint32_t copy_size = 0;
  // A LID1 list with an identifier: its end is kept for RECEIVE COPY STATUS.
  bool keeps_status = false;
  uint8_t list_id = 0;
  const void* session = nullptr;
  CInternalScsiCommand internal;
  LunObject luns[3] = {};
};

// How a LID1 copy of a session ended.
struct CopyStatusRecord {
  const void* session;
  uint8_t list_id;
  bool good;
  uint32_t bytes;
};

class SscFilterExtendedCopy : public SscFilter {
 public:
  explicit SscFilterExtendedCopy(SscScsiCommandExecutorEx* executor);
  ~SscFilterExtendedCopy() override = default;

  uint32_t onBeforeExec(ssc::LUMIVANE_SCSI_COMMAND* command) override;
  void onAfterExec(ssc::LUMIVANE_SCSI_COMMAND* command) override;
  // Probes the device with a standard INQUIRY: true (page and parameters built) for a disk that
  // does not announce third-party copy itself.
  bool isActive() override;

  // The set-up for a device whose peripheral byte and block size are known without a probe: both
  // taken, the page and the parameters built.
  void SetUpForDevice(uint8_t peripheral_byte, uint32_t block_size);

  // Answers an INQUIRY for page 0x8F: true when the command was answered here.
  virtual bool onBeforeInquiry(ssc::LUMIVANE_SCSI_COMMAND* command);
  // Builds the third-party copy page into the filter's buffer.
  virtual void BuildXCopyVpdPage();
  // COPY OPERATION ABORT: GOOD and nothing else here; 1.
  virtual uint32_t CopyOperationAbort(ssc::LUMIVANE_SCSI_COMMAND* command);

  // Builds the RECEIVE COPY OPERATING PARAMETERS data.
  void BuildXCopyOperationParams();
  // The answer to RECEIVE COPY OPERATING PARAMETERS: 1.
  uint32_t onReceiveCopyOperatingParameters(ssc::LUMIVANE_SCSI_COMMAND* command);
  // RECEIVE COPY STATUS (LID1, 0x84 / 0x00): how the session's last copy of the CDB's list
  // identifier ended, or INVALID FIELD IN CDB when the filter knows none; 1.
  uint32_t onReceiveCopyStatus(ssc::LUMIVANE_SCSI_COMMAND* command);
  // The session whose commands carry `session_info` has ended: its copy statuses go, so that a
  // later session whose record takes the same place never sees them.
  void ForgetSession(const void* session_info);
  // Adjusts the device's INQUIRY answer: the 3PC bit, page 0x8F in the supported pages.
  void onAfterInquiry(ssc::LUMIVANE_SCSI_COMMAND* command);
  // EXTENDED COPY in the LID4 (true) or LID1 format: 1 answered, 2 completed later through the
  // executor's onSscCompleted.
  uint32_t CopyOperationStart(ssc::LUMIVANE_SCSI_COMMAND* command, bool lid4);

  uint32_t block_size() const { return block_size_.load(); }
  uint8_t peripheral_byte() const { return peripheral_byte_; }
  const uint8_t* vpd_page() const { return vpd_page_; }
  uint32_t vpd_page_length() const { return vpd_page_length_; }
  const uint8_t* operation_params() const { return operation_params_; }
  uint32_t operation_params_length() const { return operation_params_length_; }

 protected:
  // The device's peripheral qualifier and type, byte 0 of the page.
  void set_peripheral_byte(uint8_t value) { peripheral_byte_ = value; }
  // Takes the page just built into the buffer (`length` bytes) and logs it.
  void StorePage(uint32_t length);
  uint8_t* page_buffer() { return vpd_page_; }
  // The common part of onAfterExec once the sense buffer is known to exist.
  void LearnFromCompleted(ssc::LUMIVANE_SCSI_COMMAND* command);
  // Answers an RECEIVE COPY RESULTS service action the filter does not know: 1.
  uint32_t RefuseServiceAction(ssc::LUMIVANE_SCSI_COMMAND* command);

 private:
  uint32_t doCopyOperation(XCopyOperation* operation);
  uint32_t doCopySegmentBlock(XCopyOperation* operation);
  static void onBlockReadCompletedRoutine(void* operation);
  static void onBlockWriteCompletedRoutine(void* operation);
  void onBlockReadCompleted(XCopyOperation* operation);
  void onBlockWriteCompleted(XCopyOperation* operation);
  // Gives the client's command the failure of the READ or WRITE just ended: false when it moved
  // the whole copy.
  bool PassFailureOn(XCopyOperation* operation, const char* what);
  // Ends a copy whose command the filter took over: hands the client's command back, frees.
  void FinishTakenOver(XCopyOperation* operation);
  // Sets up the internal command as the READ (false) or WRITE of the segment.
  void PrepareTransfer(XCopyOperation* operation, bool write);
  // Runs the internal command at CSCD `id`: false when the executor refused it.
  bool RunAt(XCopyOperation* operation, uint16_t id, bool* synchronous);
  // Keeps the end of a copy, replacing an older one of the same session and identifier; the
  // oldest of more than kKeptCopyStatuses goes.
  void RecordCopyStatus(const CopyStatusRecord& record);
  XCopyOperation* allocCopyOperation();
  void freeCopyOperation(XCopyOperation* operation);
  // Reads the header and descriptors of `list_length` bytes at `data` and opens the LUNs: ready
  // to copy, a parameter error (INVALID FIELD IN PARAMETER LIST), or the sense is set.
  enum class Parsed { kReady, kParameterError, kAnswered };
  Parsed ParseParameters(XCopyOperation* operation, bool lid4, const uint8_t* data,
                         uint32_t list_length);

  static constexpr size_t kKeptCopyStatuses = 16;
  std::mutex statuses_lock_;
  std::deque<CopyStatusRecord> statuses_;  // guarded by statuses_lock_
  uint8_t peripheral_byte_ = 0x1F;
  std::atomic<uint32_t> block_size_{512};
  uint32_t operation_params_length_ = 0;
  uint32_t vpd_page_length_ = 0;
  uint8_t vpd_page_[kXCopyVpdPageCapacity] = {};
  uint8_t operation_params_[kXCopyOperationParamsCapacity] = {};
};

}  // namespace duplane

// CLumivaneStorageDevice: the mirrored device's handle on its underlying storage, a device of the
// image-file plug-in (bound by its entry points) or of another plug-in of the service (handed out
// through the service's interface record). It builds SCSI commands of its own in the service's
// command record, dispatches them and waits for them or hands their completions on, keeps a table
// of the reads and writes in flight so that stuck commands show, and asks the device its queries
// and named control requests (lumivane_storage_queries.cpp).
//
// Calling order: construct; initialise once (by entry points, by interface or by name); then any
// operation from any thread at once; Close; destroy (the destructor does not close). Statuses are
// Windows error codes, 0 for success; a plug-in's status is passed on unchanged. A command that
// ran but ended with a bad SCSI status returns 0: the caller reads the status and sense.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mirror_plugin/runtime/available_actions.h"
#include "mirror_plugin/runtime/locks.h"
#include "platform/storage_service/plugin_api/name_value.h"
#include "platform/storage_service/plugin_api/scsi_command.h"
#include "platform/storage_service/plugin_api/service_callback.h"
#include "platform/storage_service/plugin_api/storage_interface.h"

namespace duplane {

class CLumivaneStorageDevice;
class CommandsInFlight;

// The completion of an asynchronous read or write: called with its context alone.
using StorageRequestCompletion = void (*)(void* context);
// The completion of a synchronisation read: (result, bytes transferred, context).
using StorageReadCompletion = void (*)(uint32_t result, uint32_t transferred, void* context);

#pragma pack(push, 1)
// An asynchronous read or write (176 bytes). The command record comes first, so that the
// request's address is the command's; its m_SenseInfoBuffer points at `sense`.
struct StorageReadWriteRequest {
  ssc::LUMIVANE_SCSI_COMMAND record;
  uint8_t sense[18];
  uint8_t reserved[2];
  StorageRequestCompletion completion;
  void* context;
  CLumivaneStorageDevice* owner;  // the device the request was sent to
};
#pragma pack(pop)
static_assert(sizeof(StorageReadWriteRequest) == 176);
static_assert(offsetof(StorageReadWriteRequest, record) == 0);

// Fills `request` (zeroed first) as a READ(16) or WRITE(16) of `blocks` blocks at `lba` over the
// caller's `data` of `length` bytes, completed through `completion` with `context`.
void BuildStorageReadWriteRequest(StorageReadWriteRequest* request, bool write, uint64_t lba,
                                  uint32_t blocks, void* data, uint32_t length,
                                  StorageRequestCompletion completion, void* context);
// Sets FUA in the write `request` built above: the storage puts its blocks on stable storage
// before it completes it, whatever its write cache holds.
void SetForceUnitAccess(StorageReadWriteRequest* request);
// Marks `request` as failed the way a request the storage would not take is reported: CHECK
// CONDITION with fixed-format MEDIUM ERROR sense.
void SetStorageMediumError(StorageReadWriteRequest* request);

// Name capacity of the storage's texts (259 characters and the terminator).
inline constexpr size_t kStorageNameCapacity = 260;
inline constexpr size_t kDeviceTypeCapacity = 32;

class CLumivaneStorageDevice {
 public:
  CLumivaneStorageDevice();
  virtual ~CLumivaneStorageDevice();
  CLumivaneStorageDevice(const CLumivaneStorageDevice&) = delete;
  CLumivaneStorageDevice& operator=(const CLumivaneStorageDevice&) = delete;

  // By name: asks the service (callback 5) for the interface of its device `name`, keeping the
  // callback and context first (also when it then fails). 87 for a null or over-long name, a
  // null callback or an answer that is not a valid interface; 0 without asking again when an
  // interface is held already; 8 when the in-flight table could not be allocated.
  virtual uint32_t Initialize(const char* name, ssc::ServiceCallback callback, void* context);
  // By entry points: `entry` holds the plug-in's nine entry points; `device` its handle. Builds
  // the interface record with a new internal session and registers that session. 87 for a null
  // handle or entry point, 183 when initialised already, 8 without memory.
  virtual uint32_t Initialize(ssc::DeviceHandle device, const ssc::StorageDeviceInterface& entry);
  // Releases the device once no read or write is in flight (logging each round of waiting):
  // through the service (callback 6) when it came from there, else through the plug-in's
  // SscPort_CloseEx. 0 with no interface.
  virtual uint32_t Close(uint32_t flags);

  // By interface: a record the service handed out, with the module's callback and context.
  // 87 for a null record or a module without callback; 8 without an in-flight table.
  uint32_t InitializeByInterface(ssc::StorageDeviceInterface* interface);

  // Dispatches `command` (with the internal session when it has none). With a completion
  // routine returns the dispatch status; without one waits until the command has completed
  // (its outcome then in the record). 87 for a null command, 31 when not initialised.
  uint32_t ForwardSscCommand(ssc::LUMIVANE_SCSI_COMMAND* command, ssc::CompletionRoutine routine,
                             void* context);

  // A synchronous read or write of `sectors` sectors at `start` into or from `data`. From the
  // first one that needs READ(16)/WRITE(16) (start beyond 32 bits, more than 0xFFFF sectors)
  // every later one uses them. A failed dispatch, or sense key MEDIUM ERROR, sets the I/O error.
  virtual uint32_t SendReadWriteSscCommand(uint64_t start, uint32_t sectors, uint32_t sector_size,
                                           void* data, uint32_t data_size, uint8_t* scsi_status,
                                           uint8_t* sense, bool write);
  // Sends the caller's request (built by BuildStorageReadWriteRequest); its completion routine
  // runs on a thread of the plug-in, unless the dispatch failed (then the status is returned and
  // the routine is not called).
  virtual uint32_t SendAsyncReadWriteSscCommand(StorageReadWriteRequest* request);
  // Reads for a synchronisation: the request is allocated here; `completion` gets 0, 1287 for a
  // bad SCSI status or 1127 (and the I/O error set) for MEDIUM ERROR. 14 without memory.
  uint32_t Read(StorageReadCompletion completion, void* context, uint64_t start,
                uint32_t sectors, void* data, uint32_t length);

  // True when a read or write has been in flight longer than `timeout_ms`.
  bool IsExistTaskTimeout(uint32_t timeout_ms);
  bool IsExistIOError() const { return io_error_.load() != 0; }
  void ResetIOErrorFlag() { io_error_.store(0); }
  bool uses_long_cdbs() const { return long_cdbs_.load() != 0; }

  // Queries (lumivane_storage_queries.cpp). The SCSI ones return 87 for a null pointer and 31
  // when not initialised; MODE SENSE and INQUIRY copy the answer into `data` only on GOOD.
  uint32_t SendModeSenseScsiCommand(uint8_t dbd, uint8_t page_control, uint8_t page_code,
                                    void* data, uint32_t size, uint8_t* scsi_status,
                                    uint8_t* sense);
  uint32_t SendInquiryScsiCommand(uint8_t page_code, void* data, uint32_t size,
                                  uint8_t* scsi_status, uint8_t* sense);
  uint32_t SendSynchronizeCacheCommand(uint8_t* scsi_status, uint8_t* sense);
  virtual uint32_t SendTestUnitReadyCommand(uint8_t* scsi_status, uint8_t* sense);
  // The plug-in's SscPort_ControlRequest with the device's handle; 31 when not initialised.
  uint32_t SendControlRequest(const ssc::NameValuePair* pairs, uint32_t count, void* answer,
                              uint32_t* size);
  uint32_t CommandPrepare(ssc::LUMIVANE_SCSI_COMMAND* command);
  uint32_t CommandCompleted(ssc::LUMIVANE_SCSI_COMMAND* command);
  // Sectors and sector size: READ CAPACITY(10), then (16) for a last LBA of 0xFFFFFFFF. 31 for
  // a failed, bad or short answer (the count then 0).
  uint32_t GetSize(uint64_t* sectors, uint32_t* sector_size);
  // One READ CAPACITY(16): blocks, logical and physical block size, LBPME and LBPRZ.
  uint32_t GetSizeEx(uint64_t* blocks, uint32_t* logical_block_size,
                     uint32_t* physical_block_size, uint32_t* provisioning, uint32_t* read_zeros);
  // Grows the device to at least `bytes` (the missing whole MiB): 0 also when it is that large
  // already (nothing sent), 112 for no space, 31 when it cannot be done, 1287 for another answer.
  uint32_t Extend(uint64_t bytes);
  // The device's file; the thread's last error is set to the status (the path empty on failure).
  std::string Location();
  // The device's name and its "DataPath": 0, 8 without memory, 31 when not initialised, 1287
  // when the plug-in keeps asking for a larger buffer.
  uint32_t GetDeviceInfo(std::string* name, std::string* data_path);
  // The device type, asked once it is known (empty while the plug-in does not tell it).
  const char* GetType();
  // Appends the storage's actions to `out`; always 0.
  uint32_t GetAvailableActions(std::vector<ActionRecord>* out);

  // The interface record the device is driven through (null before initialisation).
  const ssc::StorageDeviceInterface* interface() const { return interface_; }

 protected:
  // The internal session of the interface record (null before initialisation).
  const void* internal_session() const;
  // Fills `command` (zeroed) with the fields every command of ours has: length, own-record byte,
  // the 18-byte sense buffer and the internal session.
  void StartCommand(ssc::LUMIVANE_SCSI_COMMAND* command, uint8_t* sense) const;
  // Prepare, forward synchronously and complete a query of `method` with a buffer of the
  // plug-in; `out` (of `size` bytes) receives the answer on GOOD.
  uint32_t RunQuery(const char* method, ssc::LUMIVANE_SCSI_COMMAND* command, void* out,
                    uint32_t size, uint8_t* scsi_status);
  // One READ CAPACITY of `length` bytes into `out`: 0 or 31 (its failures logged), or the
  // status of a failed Prepare.
  uint32_t ReadCapacity(bool sixteen, uint8_t* out, uint32_t length);
  void SetIOError() { io_error_.store(1); }
  // The sense key of a completed command (0 when it carries less than 8 bytes of sense).
  static uint8_t SenseKey(const ssc::LUMIVANE_SCSI_COMMAND& command, const uint8_t* sense);
  // Logs the sense key, ASC and ASCQ of a command that ended with a bad status.
  static void LogSense(const char* method, const ssc::LUMIVANE_SCSI_COMMAND& command,
                       const uint8_t* sense);

 private:
  static void DispatchCompleted(void* event);
  static void AsyncReadWriteDispatchCompleted(void* request);
  static void AsyncCmdCompletion(void* request);
  bool Ready(bool needs_prepare) const;
  // Waits for a synchronous command on `event`, one logged round at a time, never giving up.
  static void AwaitCompletion(const char* method, void* event);

  ssc::StorageDeviceInterface* interface_ = nullptr;
  bool built_here_ = false;  // the record and its session were made by Initialize by entry points
  ssc::ServiceCallback callback_ = nullptr;
  void* callback_context_ = nullptr;
  std::atomic<uint32_t> io_error_{0};
  std::atomic<uint32_t> long_cdbs_{0};
  char device_type_[kDeviceTypeCapacity] = {};
  std::unique_ptr<CommandsInFlight> in_flight_;  // null when it could not be allocated
};

}  // namespace duplane

// What the storage device asks its underlying device rather than moving data: MODE SENSE,
// INQUIRY, TEST UNIT READY, SYNCHRONIZE CACHE, READ CAPACITY, the growing of the device and the
// named control requests for its file, type, actions and information.
#include <cinttypes>
#include <cstring>
#include <string>
#include <vector>

#include "mirror_plugin/runtime/big_endian.h"
#include "mirror_plugin/core/lumivane_storage_device.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/error.h"
#include "platform/storage_service/plugin_api/pair_codec.h"
#include "platform/storage_service/plugin_api/status.h"

namespace duplane {
namespace {

// SCSI operation codes. The number in a name is the CDB length in bytes, except in the READ
// CAPACITY(16) pair below.
constexpr uint8_t kModeSense6 = 0x1A;
constexpr uint8_t kInquiry = 0x12;
constexpr uint8_t kSynchronizeCache10 = 0x35;
constexpr uint8_t kTestUnitReady = 0x00;
constexpr uint8_t kReadCapacity10 = 0x25;
// READ CAPACITY(16) has no operation code of its own: it is service action 0x10 (the next
// constant) of code 0x9E, so both bytes go into the CDB.
constexpr uint8_t kServiceActionIn16 = 0x9E;
constexpr uint8_t kReadCapacity16 = 0x10;
// Bytes wanted from each capacity answer: 8 is a four-byte last LBA and a four-byte block size, 12
// is an eight-byte last LBA and the block size. The full 32 also reach the physical block exponent
// and the provisioning bits that GetSizeEx reads.
constexpr uint32_t kReadCapacity10Length = 8;
constexpr uint32_t kReadCapacity16ShortLength = 12;
constexpr uint32_t kReadCapacity16Length = 32;
constexpr uint32_t kControlBufferSize = 1024;
constexpr uint32_t kLocationBufferSize = 512;
// Only a starting size: GetAvailableActions grows its buffer on demand, while the 512 and 1024
// byte buffers above stay as they are.
constexpr uint32_t kActionsBufferSize = 65536;
// How often a query asks again after the plug-in said its answer needs a larger buffer; one
// that keeps growing is given up, not followed for ever.
constexpr int kBufferRounds = 4;
// The largest answer a query will allocate for.
constexpr uint32_t kLargestAnswer = 16u << 20;

// One request of a single pair without value, answered in the same 1024-byte buffer: its pairs
// from the answer, or the plug-in's status.
uint32_t AskByName(CLumivaneStorageDevice& device, const char* name, ssc::Pairs* answer) {
  // The buffer is never grown here, so an answer too large for it comes back as the plug-in's
  // status.
  std::vector<uint8_t> buffer(kControlBufferSize, 0);
  const ssc::NameValuePair pair{name, nullptr};
  uint32_t size = kControlBufferSize;
  const uint32_t status = device.SendControlRequest(&pair, 1, buffer.data(), &size);
  if (status != 0) return status;
  // The plug-in sets `size`, so it is capped at what was allocated: a reported 3000 still reads
  // only 1024 bytes. An answer that cannot be read leaves `*answer` as it was and still returns 0,
  // so callers must cope with finding no pairs.
  auto read = ssc::ReadAnswer(buffer.data(), std::min(size, kControlBufferSize));
  if (read) *answer = std::move(*read);
  return os::kErrorSuccess;
}

}  // namespace

// First half of the bracket around a command whose data buffers the plug-in supplies. After a 0
// from here, CommandCompleted must follow once the data has been used, even if the dispatch in
// between failed; after any other status it is not called. ReadCapacity shows the pattern.
uint32_t CLumivaneStorageDevice::CommandPrepare(ssc::LUMIVANE_SCSI_COMMAND* command) {
  if (!Ready(true)) {
    LogAlways("%s: EXITing with failure(failed), storage device isn't initialized!",
              "CLumivaneStorageDevice::CommandPrepare");
    return os::kErrorGenFailure;
  }
  return interface()->m_funcSscPort_Prepare(interface()->m_hDevice, command);
}

uint32_t CLumivaneStorageDevice::CommandCompleted(ssc::LUMIVANE_SCSI_COMMAND* command) {
  if (!Ready(true)) {
    LogAlways("%s: EXITing with failure(failed), storage device isn't initialized!",
              "CLumivaneStorageDevice::CommandCompleted");
    return os::kErrorGenFailure;
  }
  return interface()->m_funcSscPort_CommandCompleted(interface()->m_hDevice, command);
}

// Whole life of one synchronous query. The return value covers only preparing and dispatching: a
// command that ran but ended badly returns 0, with the reason in `*scsi_status` and the caller's
// sense buffer. When Prepare or the dispatch fails, `*scsi_status` is not written, so it may be
// read only after a 0.
uint32_t CLumivaneStorageDevice::RunQuery(const char* method, ssc::LUMIVANE_SCSI_COMMAND* command,
                                          void* out, uint32_t size, uint8_t* scsi_status) {
  if (!Ready(true)) {
    LogAlways("%s: EXITing with failure(failed), storage device not initialized!", method);
    return os::kErrorGenFailure;
  }
  const uint32_t prepared = interface()->m_funcSscPort_Prepare(interface()->m_hDevice, command);
  if (prepared != 0) {
    LogAlways("%s: EXITing with failure, m_funcSscPort_Prepare(m_hDevice = 0x%p, &Ssc = 0x%p) "
              "failed with error %d!", method, interface()->m_hDevice,
              static_cast<void*>(command), static_cast<int>(prepared));
    // Nothing was prepared, so CommandCompleted is skipped on this path alone; all later paths
    // fall through to it.
    return prepared;
  }
  // The null routine makes the call wait for completion. Callers keep the command on their stack,
  // so it must not still be running when this function returns.
  const uint32_t status = ForwardSscCommand(command, nullptr, nullptr);
  if (status != 0) {
    LogAlways("%s: EXITing with failure, ForwardScsiCommand() failed with error %d!", method,
              static_cast<int>(status));
  } else {
    *scsi_status = command->m_ScsiStatus;
    // Data is copied only on GOOD; otherwise `out` keeps its old content. Queries without data
    // pass a null `out` and skip the copy.
    if (command->m_ScsiStatus != ssc::kScsiGood) {
      LogAlways("%s: ForwardSscCommand() return not successfull SCSI status %u!", method,
                command->m_ScsiStatus);
    } else if (out != nullptr && command->m_DataBuffers.Count > 0 &&
               command->m_DataBuffers.Buffers != nullptr) {
      const ssc::BufferDescriptor& buffer = command->m_DataBuffers.Buffers[0];
      // The smaller of the two sizes wins: a 36-byte buffer for a caller with room for 255 copies
      // 36 bytes and leaves the rest of `out` untouched. The caller is not told how many were
      // copied.
      std::memcpy(out, buffer.Ptr, std::min(ssc::SizeOf(buffer), size));
    }
  }
  // Runs after the copy, because the buffer belongs to the plug-in and may not be touched once the
  // command is handed back. It also runs after a failed dispatch, to match the successful Prepare.
  interface()->m_funcSscPort_CommandCompleted(interface()->m_hDevice, command);
  return status;
}

uint32_t CLumivaneStorageDevice::SendModeSenseScsiCommand(uint8_t dbd, uint8_t page_control,
                                                          uint8_t page_code, void* data,
                                                          uint32_t size, uint8_t* scsi_status,
                                                          uint8_t* sense) {
  static constexpr char kMethod[] = "CLumivaneStorageDevice::SendModeSenseScsiCommand";
  FunctionTracer tracer(kMethod);
  if (data == nullptr || scsi_status == nullptr || sense == nullptr) {
    LogAlways("%s: EXITing with failure(failed), invalid parameter passed!", kMethod);
    return os::kErrorInvalidParameter;
  }
  ssc::LUMIVANE_SCSI_COMMAND command;
  StartCommand(&command, sense);
  command.CdbLength = 6;
  command.m_Cdb[0] = kModeSense6;
  // DBD is bit 3 of this byte, so a `dbd` of 1 gives 0x08; only the lowest bit of the argument
  // counts.
  command.m_Cdb[1] = static_cast<uint8_t>((dbd & 1) << 3);
  // Page control fills the top two bits and the page code the lower six: control 2 with page 0x08
  // gives 0x88.
  command.m_Cdb[2] = static_cast<uint8_t>(page_control << 6 | (page_code & 0x3F));
  command.m_Cdb[4] = static_cast<uint8_t>(size);
  command.m_DataTransferLength = size;
  return RunQuery(kMethod, &command, data, size, scsi_status);
}

uint32_t CLumivaneStorageDevice::SendInquiryScsiCommand(uint8_t page_code, void* data,
                                                        uint32_t size, uint8_t* scsi_status,
                                                        uint8_t* sense) {
  static constexpr char kMethod[] = "CLumivaneStorageDevice::SendInquiryScsiCommand";
  FunctionTracer tracer(kMethod);
  if (data == nullptr || scsi_status == nullptr || sense == nullptr) {
    LogAlways("%s: EXITing with failure(failed), invalid parameter passed!", kMethod);
    return os::kErrorInvalidParameter;
  }
  ssc::LUMIVANE_SCSI_COMMAND command;
  StartCommand(&command, sense);
  command.CdbLength = 6;
  command.m_Cdb[0] = kInquiry;
  command.m_Cdb[1] = 0x01;  // EVPD: only vital product data pages are asked for
  command.m_Cdb[2] = page_code;
  command.m_Cdb[4] = static_cast<uint8_t>(size);
  command.m_DataTransferLength = size;
  return RunQuery(kMethod, &command, data, size, scsi_status);
}

// Flushes the device's write cache. Unlike the other queries here it can raise the I/O error flag,
// since a failed flush may mean that acknowledged writes were lost.
uint32_t CLumivaneStorageDevice::SendSynchronizeCacheCommand(uint8_t* scsi_status,
                                                             uint8_t* sense) {
  static constexpr char kMethod[] = "CLumivaneStorageDevice::SendSynchronizeCacheCommand";
  FunctionTracer tracer(kMethod);
  if (scsi_status == nullptr || sense == nullptr) {
    LogAlways("%s: EXITing with failure(failed), invalid parameter passed!", kMethod);
    return os::kErrorInvalidParameter;
  }
  ssc::LUMIVANE_SCSI_COMMAND command;
  StartCommand(&command, sense);
  command.CdbLength = 10;
  // The rest of the CDB stays zero. LBA 0 with a block count of 0 means the whole medium, and the
  // clear IMMED bit means that status arrives only after the flush has finished.
  command.m_Cdb[0] = kSynchronizeCache10;
  const uint32_t status = RunQuery(kMethod, &command, nullptr, 0, scsi_status);
  // A failed Prepare or dispatch counts as an I/O error, but the 31 of a device that was never
  // initialised does not; hence the second look at Ready.
  if (status != 0 && Ready(true)) SetIOError();
  if (status == 0 && command.m_ScsiStatus != ssc::kScsiGood) {
    LogSense(kMethod, command, sense);
    // Other sense keys are logged and left to the caller, who sees them through `scsi_status` and
    // `sense`.
    if (SenseKey(command, sense) == 3) SetIOError();  // MEDIUM ERROR
  }
  return status;
}

uint32_t CLumivaneStorageDevice::SendTestUnitReadyCommand(uint8_t* scsi_status, uint8_t* sense) {
  static constexpr char kMethod[] = "CLumivaneStorageDevice::SendTestUnitReadyCommand";
  FunctionTracer tracer(kMethod);
  if (scsi_status == nullptr || sense == nullptr) {
    LogAlways("%s: EXITing with failure(failed), invalid parameter passed!", kMethod);
    return os::kErrorInvalidParameter;
  }
  ssc::LUMIVANE_SCSI_COMMAND command;
  StartCommand(&command, sense);
  command.CdbLength = 6;
  // No data phase, so RunQuery gets a null `out`. A device that is not ready still returns 0 here;
  // the answer is in `*scsi_status`.
  command.m_Cdb[0] = kTestUnitReady;
  return RunQuery(kMethod, &command, nullptr, 0, scsi_status);
}

// Follows the same bracket as RunQuery but is stricter: an answer shorter than `length` is an
// error instead of a partial copy, so on 0 all `length` bytes of `out` are valid. Sense goes to a
// local buffer and reaches only the log.
uint32_t CLumivaneStorageDevice::ReadCapacity(bool sixteen, uint8_t* out, uint32_t length) {
  static constexpr char kMethod[] = "CLumivaneStorageDevice::GetSize";
  uint8_t sense[ssc::kFixedSenseLength] = {};
  ssc::LUMIVANE_SCSI_COMMAND command;
  StartCommand(&command, sense);
  command.m_DirectionFlags = ssc::kDataIn;
  command.m_DataTransferLength = length;
  if (sixteen) {
    command.CdbLength = 16;
    command.m_Cdb[0] = kServiceActionIn16;
    command.m_Cdb[1] = kReadCapacity16;
    // The allocation length is big-endian in CDB bytes 10 to 13: 32 becomes 00 00 00 20. READ
    // CAPACITY(10) has no such field.
    for (int i = 0; i < 4; ++i) command.m_Cdb[10 + i] = static_cast<uint8_t>(length >> (24 - 8 * i));
  } else {
    command.CdbLength = 10;
    command.m_Cdb[0] = kReadCapacity10;
  }
  const uint32_t prepared = CommandPrepare(&command);
  // The plug-in's own status is passed up here, so GetSize and GetSizeEx can return values other
  // than 31.
  if (prepared != 0) return prepared;
  uint32_t result = os::kErrorSuccess;
  const uint32_t status = ForwardSscCommand(&command, nullptr, nullptr);
  if (status != 0 || command.m_ScsiStatus != ssc::kScsiGood) {
    if (status == 0) {
      LogAlways("%s: ForwardSscCommand() return not successfull SCSI status %u!", kMethod,
                command.m_ScsiStatus);
      LogSense(kMethod, command, sense);
    }
    result = os::kErrorGenFailure;
  } else if (command.m_DataTransferLength < length || command.m_DataBuffers.Count == 0) {
    LogAlways("Capacity data too short (%u).", command.m_DataTransferLength);
    result = os::kErrorGenFailure;
  } else {
    std::memcpy(out, command.m_DataBuffers.Buffers[0].Ptr, length);
  }
  // Reached by good, bad and short answers alike, and only after the copy out of the plug-in's
  // buffer.
  CommandCompleted(&command);
  return result;
}

// `*sectors` is cleared first and set last, so it is 0 after any failure. `*sector_size` gives no
// such sign: it is untouched when the first command fails and already filled when only the second
// does.
uint32_t CLumivaneStorageDevice::GetSize(uint64_t* sectors, uint32_t* sector_size) {
  FunctionTracer tracer("CLumivaneStorageDevice::GetSize");
  *sectors = 0;
  if (!Ready(true)) return os::kErrorGenFailure;
  uint8_t data[kReadCapacity16Length] = {};
  uint32_t result = ReadCapacity(false, data, kReadCapacity10Length);
  if (result != 0) return result;
  uint64_t last = BigEndian(data, 4);
  *sector_size = static_cast<uint32_t>(BigEndian(data + 4, 4));
  // All ones is how READ CAPACITY(10) says that the last LBA does not fit in 32 bits. The longer
  // command then replaces both values.
  if (last == 0xFFFFFFFFu) {
    LogInfo("Big device. Sending SCSIOP_READ_CAPACITY16...");
    result = ReadCapacity(true, data, kReadCapacity16ShortLength);
    if (result != 0) return result;
    last = BigEndian(data, 8);
    *sector_size = static_cast<uint32_t>(BigEndian(data + 8, 4));
  }
  *sectors = last;
  // The device reports its last LBA, one less than the count: 0x3FFFFF becomes 0x400000 sectors. A
  // last LBA of 0 is passed on as 0.
  if (*sectors != 0) *sectors += 1;
  return os::kErrorSuccess;
}

// The outputs are written only on success. The physical size is the logical size shifted by the
// exponent in the low four bits of byte 13: 512 with exponent 3 gives 4096. Bits 7 and 6 of byte
// 14 are LBPME and LBPRZ, so 0xC0 sets both.
uint32_t CLumivaneStorageDevice::GetSizeEx(uint64_t* blocks, uint32_t* logical_block_size,
                                           uint32_t* physical_block_size, uint32_t* provisioning,
                                           uint32_t* read_zeros) {
  FunctionTracer tracer("CLumivaneStorageDevice::GetSizeEx");
  if (!Ready(true)) return os::kErrorGenFailure;
  uint8_t data[kReadCapacity16Length] = {};
  const uint32_t result = ReadCapacity(true, data, kReadCapacity16Length);
  if (result != 0) return result;
  *blocks = BigEndian(data, 8) + 1;
  *logical_block_size = static_cast<uint32_t>(BigEndian(data + 8, 4));
  *physical_block_size = *logical_block_size << (data[13] & 0x0F);
  *provisioning = (data[14] >> 7) & 1;
  *read_zeros = (data[14] >> 6) & 1;
  return os::kErrorSuccess;
}

uint32_t CLumivaneStorageDevice::SendControlRequest(const ssc::NameValuePair* pairs,
                                                    uint32_t count, void* answer,
                                                    uint32_t* size) {
  // The entry point is tested separately from Ready, so a record without it fails with 31 instead
  // of calling through null.
  if (!Ready(true) || interface()->m_funcSscPort_ControlRequest == nullptr) {
    LogAlways("%s: EXITing with failure(failed), storage device not initialized!",
              "CLumivaneStorageDevice::SendControlRequest");
    return os::kErrorGenFailure;
  }
  // `*size` goes in as the capacity of `answer` and is read back by the callers as the length used
  // or needed. The status is not interpreted here; GetAvailableActions depends on seeing "buffer
  // too small" unchanged.
  return interface()->m_funcSscPort_ControlRequest(interface()->m_hDevice, pairs, count, answer,
                                                   size);
}

std::string CLumivaneStorageDevice::Location() {
  static constexpr char kMethod[] = "CLumivaneStorageDevice::Location";
  FunctionTracer tracer(kMethod);
  std::vector<uint8_t> buffer(kLocationBufferSize, 0);
  const ssc::NameValuePair pair{"ListDeviceFiles", nullptr};
  uint32_t size = kLocationBufferSize;
  const uint32_t status = SendControlRequest(&pair, 1, buffer.data(), &size);
  os::SetThreadError(status);
  if (status != 0) {
    LogAlways("%s: EXITing with failure, storage device has failed the request!", kMethod);
    return {};
  }
  auto read = ssc::ReadAnswer(buffer.data(), std::min(size, kLocationBufferSize));
  // An unreadable answer, like one without a "Path" pair, gives an empty string although the
  // thread's error was set to 0. Callers should therefore test the path itself as well.
  if (!read) return {};
  for (const auto& [name, value] : *read) {
    if (ssc::EqualsNoCase(name, "Path")) return value;
  }
  return {};
}

const char* CLumivaneStorageDevice::GetType() {
  static constexpr char kMethod[] = "CLumivaneStorageDevice::GetType";
  FunctionTracer tracer(kMethod);
  // A type once learned is kept for the life of the object. Until then the array is empty and each
  // call asks again, so a failed request is not remembered. The returned pointer leads into this
  // object and must not outlive it.
  if (device_type_[0] != '\0') return device_type_;
  ssc::Pairs answer;
  const uint32_t status = AskByName(*this, "GetType", &answer);
  // A plug-in that does not know this request is an ordinary case, so nothing is logged.
  if (status == ssc::kStatusNotImplemented) return device_type_;
  if (status != 0) {
    LogAlways("%s: EXITing with failure, ControlRequest(...)  failed, error code %d!", kMethod,
              static_cast<int>(status));
    return device_type_;
  }
  for (const auto& [name, value] : answer) {
    if (!ssc::EqualsNoCase(name, "Type")) continue;
    // Cut to 31 characters to leave room for the terminator.
    const size_t n = std::min(value.size(), kDeviceTypeCapacity - 1);
    std::memcpy(device_type_, value.data(), n);
    device_type_[n] = '\0';
    LogDetail("%s: m_szDeviceType = %s", kMethod, device_type_);
  }
  return device_type_;
}

// The actions are optional to the caller, so every failure ends in 0 with `out` unchanged. Each
// round asks with a fresh buffer, sized by what the plug-in said it needed in the round before.
uint32_t CLumivaneStorageDevice::GetAvailableActions(std::vector<ActionRecord>* out) {
  static constexpr char kMethod[] = "CLumivaneStorageDevice::GetAvailableActions";
  FunctionTracer tracer(kMethod);
  uint32_t size = kActionsBufferSize;
  const ssc::NameValuePair pair{"AvailableActions", nullptr};
  for (int round = 0; round < kBufferRounds; ++round) {
    // Rounds up to a multiple of four: a request for 70001 bytes allocates 70004. The sum cannot
    // overflow, as `size` never exceeds kLargestAnswer.
    size = (size + 3) / 4 * 4;
    std::vector<uint8_t> buffer(size, 0);
    uint32_t length = size;
    const uint32_t status = SendControlRequest(&pair, 1, buffer.data(), &length);
    // Asks again only if the wanted length has really grown and is within the limit. A plug-in
    // that reports "too small" without naming a larger size would otherwise get the same buffer
    // again; it drops to the failure branch below.
    if (status == ssc::kStatusBufferTooSmall && length > size && length <= kLargestAnswer) {
      LogAlways("%s: Output buffer size(%d) is too small, necessary buffer size is %d.", kMethod,
                static_cast<int>(size), static_cast<int>(length));
      size = length;
      continue;
    }
    if (status != 0) {
      if (status == ssc::kStatusBufferTooSmall) {
        LogAlways("%s: the storage asks for %u bytes after %u; its actions are left out.",
                  kMethod, length, size);
      }
      return os::kErrorSuccess;
    }
    auto read = ssc::ReadAnswer(buffer.data(), std::min(length, size));
    if (!read) return os::kErrorSuccess;
    for (const auto& [name, value] : *read) {
      if (ssc::EqualsNoCase(name, "AvailableActions")) ParseAvailableActions(value, *out);
    }
    return os::kErrorSuccess;
  }
  LogAlways("%s: the storage still asks for a larger buffer (%u bytes) after %d rounds; its "
            "actions are left out.", kMethod, size, kBufferRounds);
  return os::kErrorSuccess;
}

// The size is measured afresh on each call, so repeating a call after a successful growth sends
// nothing if the device is now large enough.
uint32_t CLumivaneStorageDevice::Extend(uint64_t bytes) {
  static constexpr char kMethod[] = "CLumivaneStorageDevice::Extend";
  FunctionTracer tracer(kMethod);
  uint64_t sectors = 0;
  uint32_t sector_size = 0;
  if (GetSize(&sectors, &sector_size) != 0) return os::kErrorGenFailure;
  const uint64_t current = sectors * sector_size;
  // Also keeps the unsigned subtraction below from wrapping.
  if (current >= bytes) return os::kErrorSuccess;
  // The request takes its amount as decimal text in MiB: going from 10 GiB to 12 GiB sends "2048".
  // The string must outlive the request, because the pair holds only a pointer into it.
  const std::string megabytes = std::to_string((bytes - current) >> 20);
  std::vector<uint8_t> buffer(kControlBufferSize, 0);
  const ssc::NameValuePair pair{"Extend", megabytes.c_str()};
  uint32_t size = kControlBufferSize;
  const uint32_t status = SendControlRequest(&pair, 1, buffer.data(), &size);
  if (status != 0) return status;
  auto read = ssc::ReadAnswer(buffer.data(), std::min(size, kControlBufferSize));
  // A control status of 0 says only that the request was answered. The outcome is the text of the
  // first pair, whatever its name, and must match one of the strings below exactly, including case
  // and punctuation.
  if (!read || read->empty()) return os::kErrorUnidentifiedError;
  const std::string& result = read->front().second;
  if (result == "Completed") return os::kErrorSuccess;
  if (result == "Failed: There is not enough space on the disk.") return os::kErrorDiskFull;
  if (result == "Failed: operation cannot be completed.") return os::kErrorGenFailure;
  LogAlways("%s: the storage answered '%s'.", kMethod, result.c_str());
  return os::kErrorUnidentifiedError;
}

// Asks for the size first with a null buffer, then fetches the answer, again if it has grown
// meanwhile. `name` and `data_path` are written only on success.
uint32_t CLumivaneStorageDevice::GetDeviceInfo(std::string* name, std::string* data_path) {
  static constexpr char kMethod[] = "CLumivaneStorageDevice::GetDeviceInfo";
  FunctionTracer tracer(kMethod);
  // Checks just what this query uses, so it does not depend on the entry points for commands.
  if (interface() == nullptr || interface()->m_hDevice == nullptr ||
      interface()->m_funcSscPort_GetDeviceInfo == nullptr) {
    return os::kErrorGenFailure;
  }
  uint32_t size = 0;
  uint32_t status = interface()->m_funcSscPort_GetDeviceInfo(interface()->m_hDevice, nullptr, &size);
  std::vector<uint8_t> buffer;
  // At most four fetches follow the size query. `size` is updated by each call and checked against
  // the limit before anything is allocated for it.
  for (int round = 0; status == ssc::kStatusBufferTooSmall; ++round) {
    if (round == kBufferRounds || size > kLargestAnswer) {
      LogAlways("%s: the storage still asks for a larger buffer (%u bytes); giving up.", kMethod,
                size);
      return os::kErrorUnidentifiedError;
    }
    try {
      buffer.assign(size, 0);
    } catch (const std::bad_alloc&) {
      LogAlways("%s: EXITing with failure, memory allocation failed!", kMethod);
      return os::kErrorNotEnoughMemory;
    }
    status = interface()->m_funcSscPort_GetDeviceInfo(interface()->m_hDevice, buffer.data(), &size);
  }
  if (status != 0) return status;
  // The answer must at least hold the two leading pointers, 16 bytes in a 64-bit build. This also
  // catches a plug-in that returned 0 to the size query, which leaves the buffer empty.
  if (buffer.size() < 2 * sizeof(void*)) return os::kErrorUnidentifiedError;
  // The answer: a pointer to the device's name, a pointer to pairs ended by a null name.
  const char* device_name = nullptr;
  const ssc::NameValuePair* pairs = nullptr;
  // The pointers are copied out of the byte buffer instead of being read through a cast. What they
  // lead to may lie in that same buffer, so the texts are copied into the caller's strings before
  // it is freed.
  std::memcpy(&device_name, buffer.data(), sizeof device_name);
  std::memcpy(&pairs, buffer.data() + sizeof device_name, sizeof pairs);
  *name = device_name != nullptr ? device_name : "";
  // Without a "DataPath" pair the caller gets an empty string, not whatever it held before.
  data_path->clear();
  for (; pairs != nullptr && pairs->name != nullptr; ++pairs) {
    // Compared with case, unlike the pairs of the control requests. If the name occurs more than
    // once, the last pair with a value wins.
    if (std::strcmp(pairs->name, "DataPath") == 0 && pairs->value != nullptr) {
      *data_path = pairs->value;
    }
  }
  return os::kErrorSuccess;
}

}  // namespace duplane

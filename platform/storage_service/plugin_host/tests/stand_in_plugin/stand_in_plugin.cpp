// The stand-in plug-in's entry points. Its type is "StandIn"; a device it opens describes
// itself with "DeviceType" = "StandIn_HA" and its creation pairs. Control requests, of the
// module or of a device: "Echo" answers ("Echo", as many 'x' as its value says) followed by
// the request's other pairs in order; "GetDeviceInfoInXML" (device only) answers ("xml", a
// description document); "Hold" (device only) waits until the module request "Release" or the
// device's close and answers ("Hold", "alive") when the device is still open then, else
// ("Hold", "gone"); "Held" (module) answers ("Held", the number of holds waiting); any other
// request is not implemented. SCSI commands are refused but for TEST UNIT READY (GOOD, so that
// initiators log in), WRITE(10) and the vendor command 0xC0, which answers how the command's
// session logged in: "<initiator>\n<CHAP user>\n<mutual|one-way|none>\n" (an internal command's
// initiator is empty). A WRITE(10) stores nothing and answers GOOD; one with group number 1
// (CDB byte 6) is held in its dispatch, counted by "Held", until another command reaches the
// dispatch (GOOD then) or "Release" (CHECK CONDITION, ABORTED COMMAND then), so that a test sees
// whether a command ran beside it. Initialised with the pair "DispatchOnReader", the module
// answers that request and takes commands dispatched on a reader, but declines a held WRITE(10)
// there (it would wait); "ReaderDispatches" (module) answers how many it took so.
#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "platform/storage_service/plugin_api/command_status.h"
#include "platform/storage_service/plugin_api/entry_points.h"
#include "platform/storage_service/plugin_api/pair_codec.h"
#include "platform/storage_service/plugin_api/session_info.h"

namespace {

constexpr char kType[] = "StandIn";
constexpr uint8_t kTestUnitReady = 0x00;
constexpr uint8_t kWrite10 = 0x2A;
constexpr uint8_t kReportSession = 0xC0;
constexpr size_t kGroupNumberByte = 6;
constexpr uint8_t kHeldGroup = 1;

struct Device {
  std::string name;
  ssc::Pairs pairs;
};

std::mutex lock;
std::set<Device*> devices;  // guarded by lock
std::condition_variable changed;  // a release or a close
uint32_t holds = 0;               // guarded by lock
uint64_t releases = 0;            // guarded by lock
uint64_t dispatches = 0;          // commands that reached the dispatch; guarded by lock
bool takes_reader_dispatch = false;  // set at initialisation
uint64_t reader_dispatches = 0;      // taken with kDispatchOnReader; guarded by lock

// A held WRITE(10): waits for the next command's dispatch or a release; true for the former.
bool HeldUntilAnotherArrives() {
  std::unique_lock<std::mutex> hold(lock);
  const uint64_t seen_dispatches = dispatches;
  const uint64_t seen_releases = releases;
  ++holds;
  changed.wait(hold, [&] { return dispatches != seen_dispatches || releases != seen_releases; });
  --holds;
  return dispatches != seen_dispatches;
}


Device* Known(ssc::DeviceHandle handle) {
  std::lock_guard<std::mutex> hold(lock);
  auto* device = static_cast<Device*>(handle);
  return devices.count(device) != 0 ? device : nullptr;
}

ssc::DeviceListing Listing(const Device& device) {
  ssc::DeviceListing listing{device.name, {{"DeviceType", "StandIn_HA"}}};
  listing.pairs.insert(listing.pairs.end(), device.pairs.begin(), device.pairs.end());
  return listing;
}

}  // namespace

LUMIVANE_PLUGIN_EXPORT uint32_t SscPort_Init() { return ssc::kInitWithoutParametersRefused; }

LUMIVANE_PLUGIN_EXPORT uint32_t SscPort_InitEx(const ssc::NameValuePair* pairs, uint32_t count,
                                               ssc::ServiceCallback, void*) {
  takes_reader_dispatch = ssc::FindValue(pairs, count, ssc::kDispatchOnReaderRequest) != nullptr;
  return ssc::kStatusSuccess;
}

LUMIVANE_PLUGIN_EXPORT uint32_t SscPort_Done() { return ssc::kStatusSuccess; }

LUMIVANE_PLUGIN_EXPORT uint32_t SscPort_Query(uint32_t length, char* buffer) {
  const std::size_t size = std::strlen(kType);
  std::memcpy(buffer, kType, std::min<std::size_t>(length, size));
  if (length > size) buffer[size] = '\0';
  return ssc::kStatusSuccess;
}

LUMIVANE_PLUGIN_EXPORT uint32_t SscPort_EnumerateDevices(void* buffer, uint32_t* length, uint32_t) {
  std::vector<ssc::DeviceListing> listings;
  {
    std::lock_guard<std::mutex> hold(lock);
    for (const Device* device : devices) listings.push_back(Listing(*device));
  }
  return ssc::WriteDeviceList(listings, buffer, length);
}

LUMIVANE_PLUGIN_EXPORT uint32_t SscPort_GetDeviceInfo(ssc::DeviceHandle handle, void* buffer,
                                                      uint32_t* length) {
  const Device* device = Known(handle);
  if (device == nullptr) return ssc::kStatusInvalidParameter;
  return ssc::WriteDeviceEntry(Listing(*device), buffer, length);
}

LUMIVANE_PLUGIN_EXPORT uint32_t SscPort_Create(ssc::DeviceHandle* handle, const char* name,
                                               const ssc::NameValuePair* pairs, uint32_t count) {
  if (handle == nullptr || name == nullptr) return ssc::kStatusInvalidParameter;
  auto* device = new Device{name, ssc::CopyPairs(pairs, count)};
  std::lock_guard<std::mutex> hold(lock);
  devices.insert(device);
  *handle = device;
  return ssc::kStatusSuccess;
}

LUMIVANE_PLUGIN_EXPORT uint32_t SscPort_CloseEx(ssc::DeviceHandle handle, uint32_t) {
  Device* device = Known(handle);
  if (device == nullptr) return ssc::kStatusInvalidParameter;
  {
    std::lock_guard<std::mutex> hold(lock);
    devices.erase(device);
  }
  changed.notify_all();
  delete device;
  return ssc::kStatusSuccess;
}

LUMIVANE_PLUGIN_EXPORT uint32_t SscPort_Close(ssc::DeviceHandle handle) { return SscPort_CloseEx(handle, 0); }

LUMIVANE_PLUGIN_EXPORT uint32_t SscPort_RegisterSession(ssc::DeviceHandle, ssc::SessionInfo*) {
  return ssc::kStatusSuccess;
}

LUMIVANE_PLUGIN_EXPORT uint32_t SscPort_UnregisterSession(ssc::DeviceHandle, ssc::SessionInfo*) {
  return ssc::kStatusSuccess;
}

LUMIVANE_PLUGIN_EXPORT uint32_t SscPort_Prepare(ssc::DeviceHandle, ssc::LUMIVANE_SCSI_COMMAND* command) {
  if (command == nullptr || command->m_DataTransferLength == 0) return ssc::kStatusSuccess;
  void* block = std::calloc(1, command->m_DataTransferLength);
  if (block == nullptr) return ssc::kStatusNoMemory;
  command->m_RawAllocation = block;
  command->m_InlineBuffer = {command->m_DataTransferLength, ssc::kBufferOwnedByPlugin, block};
  command->m_DataBuffers.Count = 1;
  command->m_DataBuffers.Buffers = &command->m_InlineBuffer;
  return ssc::kStatusSuccess;
}

LUMIVANE_PLUGIN_EXPORT uint32_t SscPort_Dispatch(ssc::DeviceHandle, ssc::LUMIVANE_SCSI_COMMAND* command,
                                                 ssc::CompletionRoutine routine, void* context) {
  if (command == nullptr || routine == nullptr) return ssc::kStatusNotImplemented;
  if ((command->m_DispatchFlags & ssc::kDispatchOnReader) != 0) {
    if (command->m_Cdb[0] == kWrite10 && command->m_Cdb[kGroupNumberByte] == kHeldGroup) {
      return ssc::kStatusWouldWait;
    }
    std::lock_guard<std::mutex> hold(lock);
    ++reader_dispatches;
  }
  {
    std::lock_guard<std::mutex> hold(lock);
    ++dispatches;
  }
  changed.notify_all();
  if (command->m_Cdb[0] == kWrite10) {
    const bool held = command->m_Cdb[kGroupNumberByte] == kHeldGroup;
    if (!held || HeldUntilAnotherArrives()) {
      ssc::CompleteGood(*command, command->m_DataTransferLength);
    } else {
      ssc::CompleteWithSense(*command, {ssc::kSenseAbortedCommand, 0, 0});
    }
    routine(context);
    return ssc::kStatusSuccess;
  }
  if (command->m_Cdb[0] == kTestUnitReady) {
    command->m_DataTransferLength = 0;
    command->m_ScsiStatus = ssc::kScsiGood;
    command->m_RequestStatus = ssc::kRequestSuccess;
    routine(context);
    return ssc::kStatusSuccess;
  }
  if (command->m_Cdb[0] != kReportSession) return ssc::kStatusNotImplemented;
  const ssc::SessionInfo* session = ssc::FindSessionEntry(command->m_SessionInfo);
  const ssc::SessionAuthentication* login = ssc::FindAuthenticationEntry(command->m_SessionInfo);
  std::string report = session != nullptr && session->InitiatorName != nullptr ? session->InitiatorName : "";
  report += "\n";
  report += login != nullptr && login->ChapUser != nullptr ? login->ChapUser : "";
  report += "\n";
  report += login == nullptr ? "none" : (login->Flags & ssc::kAuthenticationMutual) != 0 ? "mutual" : "one-way";
  report += "\n";
  uint32_t length = 0;
  if (command->m_DataBuffers.Count > 0) {
    const ssc::BufferDescriptor& buffer = command->m_DataBuffers.Buffers[0];
    length = std::min(ssc::SizeOf(buffer), uint32_t(report.size()));
    std::memcpy(buffer.Ptr, report.data(), length);
  }
  command->m_DataTransferLength = length;
  command->m_ScsiStatus = ssc::kScsiGood;
  command->m_RequestStatus = ssc::kRequestSuccess;
  routine(context);
  return ssc::kStatusSuccess;
}

LUMIVANE_PLUGIN_EXPORT uint32_t SscPort_CommandCompleted(ssc::DeviceHandle,
                                                         ssc::LUMIVANE_SCSI_COMMAND* command) {
  if (command != nullptr && command->m_DataBuffers.Buffers == &command->m_InlineBuffer) {
    std::free(command->m_RawAllocation);
    command->m_RawAllocation = nullptr;
    command->m_InlineBuffer = {};
    command->m_DataBuffers = {};
  }
  return ssc::kStatusSuccess;
}

LUMIVANE_PLUGIN_EXPORT uint32_t SscPort_ControlRequest(ssc::DeviceHandle handle,
                                                       const ssc::NameValuePair* pairs, uint32_t count,
                                                       void* answer, uint32_t* length) {
  const ssc::Pairs request = ssc::CopyPairs(pairs, count);
  if (request.empty() || (handle != nullptr && Known(handle) == nullptr)) return ssc::kStatusInvalidParameter;
  const auto& [name, value] = request.front();
  if (ssc::EqualsNoCase(name, "Echo")) {
    ssc::Pairs reply{{"Echo", std::string(std::strtoul(value.c_str(), nullptr, 10), 'x')}};
    reply.insert(reply.end(), request.begin() + 1, request.end());
    return ssc::WriteAnswer(reply, answer, length);
  }
  if (handle != nullptr && ssc::EqualsNoCase(name, "Hold")) {
    std::unique_lock<std::mutex> hold(lock);
    const uint64_t seen = releases;
    ++holds;
    auto* device = static_cast<Device*>(handle);
    changed.wait(hold, [&] { return releases != seen || devices.count(device) == 0; });
    --holds;
    const bool alive = devices.count(device) != 0;
    hold.unlock();
    return ssc::WriteAnswer({{"Hold", alive ? "alive" : "gone"}}, answer, length);
  }
  if (handle == nullptr && takes_reader_dispatch && ssc::EqualsNoCase(name, ssc::kDispatchOnReaderRequest)) {
    return ssc::WriteAnswer({{name, "Completed"}}, answer, length);
  }
  if (handle == nullptr && ssc::EqualsNoCase(name, "ReaderDispatches")) {
    std::lock_guard<std::mutex> hold(lock);
    return ssc::WriteAnswer({{name, std::to_string(reader_dispatches)}}, answer, length);
  }
  if (handle == nullptr && (ssc::EqualsNoCase(name, "Held") || ssc::EqualsNoCase(name, "Release"))) {
    std::unique_lock<std::mutex> hold(lock);
    const std::string waiting = std::to_string(holds);
    if (ssc::EqualsNoCase(name, "Release")) ++releases;
    hold.unlock();
    changed.notify_all();
    return ssc::WriteAnswer({{name, waiting}}, answer, length);
  }
  if (handle != nullptr && ssc::EqualsNoCase(name, "GetDeviceInfoInXML")) {
    return ssc::WriteAnswer({{"xml", "<?xml version=\"1.0\"?><response code=\"200\" ext_code=\"0\">"
                                     "<device_info><partner_nodes/></device_info></response>"}},
                            answer, length);
  }
  return ssc::kStatusNotImplemented;
}

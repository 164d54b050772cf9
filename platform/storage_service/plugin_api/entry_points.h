// The exported entry points of a device plug-in: the shared library's side of the contract.
// A plug-in defines every one of them with these declarations (and LUMIVANE_PLUGIN_EXPORT);
// the service binds them by name. Handles are the plug-in's; the service passes back the handle
// that SscPort_Create returned.
//
// Calling order: SscPort_InitEx (or SscPort_Init), SscPort_Query, enumeration and device
// information, SscPort_Create, session registration, per command SscPort_Prepare,
// SscPort_Dispatch and SscPort_CommandCompleted, control requests at any time, SscPort_Close or
// SscPort_CloseEx, SscPort_Done. The service may call them from several threads at once.
#pragma once

#include <cstdint>

#include "platform/storage_service/plugin_api/name_value.h"
#include "platform/storage_service/plugin_api/scsi_command.h"
#include "platform/storage_service/plugin_api/service_callback.h"
#include "platform/storage_service/plugin_api/session_info.h"
#include "platform/storage_service/plugin_api/status.h"

#define LUMIVANE_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace ssc {
using DeviceHandle = void*;
// SscPort_CloseEx's flag that the device leaves the service for good (its record goes), not
// only closes: what the plug-in keeps for it outside the service has to go too.
inline constexpr uint32_t kCloseDeviceRemoved = 0x1;
// The module request that asks whether SscPort_Dispatch keeps to kDispatchOnReader's rule.
inline constexpr char kDispatchOnReaderRequest[] = "DispatchOnReader";
}  // namespace ssc

extern "C" {

// Returns kInitWithoutParametersRefused and does nothing else.
uint32_t SscPort_Init();

// Initialises the module with its parameters (the service logger under kLoggerKey among them)
// and the service callback with its context. Calls are counted; only the first initialises.
uint32_t SscPort_InitEx(const ssc::NameValuePair* pairs, uint32_t count,
                        ssc::ServiceCallback callback, void* context);

// Takes one initialisation back; the last one shuts the module down. Returns 0.
uint32_t SscPort_Done();

// Writes the device type name: at most `length` characters, the terminator only when room is
// left. Returns 0.
uint32_t SscPort_Query(uint32_t length, char* buffer);

// Writes one DeviceEntry per device known to the module, ended by an all-zero entry, followed
// by the pairs and texts they point to. `length` is the buffer size in and the needed or used
// size out. A non-zero low byte of `force` rescans first.
uint32_t SscPort_EnumerateDevices(void* buffer, uint32_t* length, uint32_t force);

// Writes the device's DeviceEntry followed by its pairs and texts.
uint32_t SscPort_GetDeviceInfo(ssc::DeviceHandle handle, void* buffer, uint32_t* length);

// Opens (or creates) the device `name` with its creation pairs; stores its handle.
uint32_t SscPort_Create(ssc::DeviceHandle* handle, const char* name,
                        const ssc::NameValuePair* pairs, uint32_t count);

// Closes the device (SscPort_Close is SscPort_CloseEx with flags 0). A non-zero result leaves
// the device open and usable.
uint32_t SscPort_Close(ssc::DeviceHandle handle);
uint32_t SscPort_CloseEx(ssc::DeviceHandle handle, uint32_t flags);

// A session has logged in to (or ended on) a target that holds the device. A non-zero result
// of the registration refuses the session.
uint32_t SscPort_RegisterSession(ssc::DeviceHandle handle, ssc::SessionInfo* session);
uint32_t SscPort_UnregisterSession(ssc::DeviceHandle handle, ssc::SessionInfo* session);

// Gives the command a data buffer of m_DataTransferLength bytes owned by the plug-in (nothing
// for a length of 0; refused when the command has buffers already).
uint32_t SscPort_Prepare(ssc::DeviceHandle handle, ssc::LUMIVANE_SCSI_COMMAND* command);

// Stores routine and context in the command and starts it. 0: the command will complete
// through routine(context) exactly once; non-zero: it was not started and will not complete.
// With kDispatchOnReader in m_DispatchFlags the caller is a connection's reader: the plug-in
// either runs the command there without waiting for anything but this node's own processors,
// storage and locks held only briefly (never for a partner's answer, nor for a lock held while
// one is awaited), or answers kStatusWouldWait having started nothing.
uint32_t SscPort_Dispatch(ssc::DeviceHandle handle, ssc::LUMIVANE_SCSI_COMMAND* command,
                          ssc::CompletionRoutine routine, void* context);

// Releases what SscPort_Prepare gave the command.
uint32_t SscPort_CommandCompleted(ssc::DeviceHandle handle, ssc::LUMIVANE_SCSI_COMMAND* command);

// Carries out a named control request, of the module (null handle) or of a device, and writes
// the answer pairs into the buffer. kStatusNotImplemented for a request the plug-in does not
// know; kStatusBufferTooSmall with the needed length when the answer does not fit. The module
// request kDispatchOnReaderRequest (a pair of that name) is answered with success by a module
// whose SscPort_Dispatch keeps to kDispatchOnReader's rule; the service asks it once, after
// SscPort_InitEx, and dispatches on the readers only to a module that answered so.
uint32_t SscPort_ControlRequest(ssc::DeviceHandle handle, const ssc::NameValuePair* pairs,
                                uint32_t count, void* answer, uint32_t* length);

}  // extern "C"

namespace ssc {

// The forms in which the service holds the entry points it bound.
using SscPortInitFn = decltype(&SscPort_Init);
using SscPortInitExFn = decltype(&SscPort_InitEx);
using SscPortDoneFn = decltype(&SscPort_Done);
using SscPortQueryFn = decltype(&SscPort_Query);
using SscPortEnumerateDevicesFn = decltype(&SscPort_EnumerateDevices);
using SscPortGetDeviceInfoFn = decltype(&SscPort_GetDeviceInfo);
using SscPortCreateFn = decltype(&SscPort_Create);
using SscPortCloseFn = decltype(&SscPort_Close);
using SscPortCloseExFn = decltype(&SscPort_CloseEx);
using SscPortRegisterSessionFn = decltype(&SscPort_RegisterSession);
using SscPortUnregisterSessionFn = decltype(&SscPort_UnregisterSession);
using SscPortPrepareFn = decltype(&SscPort_Prepare);
using SscPortDispatchFn = decltype(&SscPort_Dispatch);
using SscPortCommandCompletedFn = decltype(&SscPort_CommandCompleted);
using SscPortControlRequestFn = decltype(&SscPort_ControlRequest);

}  // namespace ssc

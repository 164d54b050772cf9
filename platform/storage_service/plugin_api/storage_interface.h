// StorageDeviceInterface: the record through which one plug-in drives a device of another
// plug-in. The service hands one out for a device name (callback code 5) and takes it back with
// code 6; a plug-in that binds another plug-in's entry points itself builds one (Size left 0).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/storage_service/plugin_api/entry_points.h"

namespace ssc {

#pragma pack(push, 1)

struct StorageDeviceInterface {
  uint64_t Size;  // 0: kStorageInterfaceSize in a record the service supplies
  uint64_t Reserved8;
  DeviceHandle m_hDevice;  // 16: the device's handle in its plug-in
  uint64_t Reserved24;
  SscPortCreateFn m_funcSscPort_Create;                        // 32
  SscPortCloseFn m_funcSscPort_Close;                          // 40
  SscPortDispatchFn m_funcSscPort_Dispatch;                    // 48
  SscPortPrepareFn m_funcSscPort_Prepare;                      // 56
  SscPortCommandCompletedFn m_funcSscPort_CommandCompleted;    // 64
  SscPortRegisterSessionFn m_funcSscPort_RegisterSession;      // 72
  SscPortUnregisterSessionFn m_funcSscPort_UnregisterSession;  // 80
  SscPortGetDeviceInfoFn m_funcSscPort_GetDeviceInfo;          // 88
  SscPortControlRequestFn m_funcSscPort_ControlRequest;        // 96
  // 104: the internal session the holder's commands carry (a SessionInfoList), already
  // registered with the device.
  SessionInfoList* m_pInternalSession;
};

#pragma pack(pop)

inline constexpr uint64_t kStorageInterfaceSize = 112;
static_assert(sizeof(StorageDeviceInterface) == kStorageInterfaceSize);
static_assert(offsetof(StorageDeviceInterface, m_hDevice) == 16);
static_assert(offsetof(StorageDeviceInterface, m_funcSscPort_Create) == 32);
static_assert(offsetof(StorageDeviceInterface, m_funcSscPort_Dispatch) == 48);
static_assert(offsetof(StorageDeviceInterface, m_funcSscPort_ControlRequest) == 96);
static_assert(offsetof(StorageDeviceInterface, m_pInternalSession) == 104);

}  // namespace ssc

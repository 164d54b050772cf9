// The service callback: how a device plug-in asks the storage service for something. The service
// hands the callback and its context to SscPort_InitEx; a plug-in may call it from any thread.
//
// Every request has one shape: a request code, an input buffer with its length, an output buffer
// with its length and, when given, a word that receives the returned (or, with 122, the needed)
// output length. The result is 0 on success or a Windows error code: 122 when the output is too
// small (the caller retries larger), 1 for a code the service does not know. Records are
// little-endian; addresses are 64-bit.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ssc {

struct LUMIVANE_SCSI_COMMAND;
struct StorageDeviceInterface;

using ServiceCallback = uint32_t (*)(void* context, uint32_t code, const void* input,
                                     uint32_t input_length, void* output, uint32_t output_length,
                                     uint32_t* returned_length);

// Request codes.
inline constexpr uint32_t LV_CALLBACK_CLOSE_EXTERNAL_SESSIONS = 2;
inline constexpr uint32_t LV_CALLBACK_REPORT_EVENT = 3;
inline constexpr uint32_t LV_CALLBACK_SYNCHRONIZE = 4;
inline constexpr uint32_t LV_CALLBACK_GET_STORAGE_INTERFACE = 5;
inline constexpr uint32_t LV_CALLBACK_RELEASE_STORAGE_INTERFACE = 6;
inline constexpr uint32_t LV_SESSIONS_TASK_ABORT_WITH_EXCEPTION = 7;
inline constexpr uint32_t LV_CALLBACK_GET_IP_INTERFACES = 8;
inline constexpr uint32_t LV_GET_CHAP_AUTH_FOR_TARGET = 10;
inline constexpr uint32_t LV_GET_PORT_FOR_INTERFACE = 11;
inline constexpr uint32_t LV_GET_ONE_TIME_LOGIN_PASSWORD = 12;
inline constexpr uint32_t LV_REMOVE_TARGET_WITH_DEVICES = 16;
inline constexpr uint32_t LV_GET_SERVER_STATE = 17;
inline constexpr uint32_t LV_GET_SERVER_SETUP_OPTIONS = 21;
inline constexpr uint32_t LV_GET_DEVICE_LUN_OBJ_BY_VPD_ID = 33;
inline constexpr uint32_t LV_DEVICE_LUN_EXEC_SCSI_CMD = 34;
inline constexpr uint32_t LV_DEVICE_LUN_CLOSE_CMD = 35;
inline constexpr uint32_t LV_GET_COPY_MANAGER = 36;
inline constexpr uint32_t LV_CALLBACK_GET_CONTROL_INTERFACES = 37;
inline constexpr uint32_t LV_CALLBACK_SCHEDULER = 38;
inline constexpr uint32_t LV_WU_SERV_CONTROL = 39;
inline constexpr uint32_t LV_CALLBACK_GET_CORE_DEVICE_INFO = 41;
inline constexpr uint32_t LV_ADD_UPDATE_IQN_ACL_RECORD = 42;
inline constexpr uint32_t LV_REMOVE_IQN_FROM_ACL_RECORD = 43;
// The image-file device's own: serve a snapshot of one of its devices as a LUN of a target.
inline constexpr uint32_t LV_EXPOSE_SNAPSHOT = 0x100;
// The files the service's devices are made over (their "file", "header" and "StoragePath"
// creation pairs, snapshot devices' included): no input; output their paths as given, each
// ended by a zero byte (122 with the length needed when the output is too small).
inline constexpr uint32_t LV_GET_DEVICE_FILES = 0x101;
// The mirror plug-in's own: the logins of a device's partner links to its target.
inline constexpr uint32_t LV_SET_PARTNER_LINK_LOGINS = 0x102;
// The image-file device's own: stop serving a snapshot that code 0x100 serves.
inline constexpr uint32_t LV_HIDE_SNAPSHOT = 0x103;

// Results the service gives besides 0 (Windows error codes).
inline constexpr uint32_t kCallbackUnknownCode = 1;        // ERROR_INVALID_FUNCTION
inline constexpr uint32_t kCallbackNotFound = 1168;        // ERROR_NOT_FOUND
inline constexpr uint32_t kCallbackInvalidParameter = 87;  // ERROR_INVALID_PARAMETER
inline constexpr uint32_t kCallbackOutputTooSmall = 122;   // ERROR_INSUFFICIENT_BUFFER
inline constexpr uint32_t kCallbackBusy = 170;             // ERROR_BUSY: try again later
inline constexpr uint32_t kCallbackStopping = 1223;        // ERROR_CANCELLED: service stopping
inline constexpr uint32_t kCallbackNotSupported = 50;      // ERROR_NOT_SUPPORTED
inline constexpr uint32_t kCallbackAccessDenied = 5;        // ERROR_ACCESS_DENIED

#pragma pack(push, 1)

// A list of names as a plug-in passes it (code 2): a circular list whose head is the list object
// itself. Each item starts with the plug-in's vtable pointer and its previous and next links; an
// item of the list carries a text and its length after them. The list belongs to the caller.
struct NameListLinks {
  const void* VTable;
  NameListLinks* Previous;
  NameListLinks* Next;
};
struct NameListItem {
  NameListLinks Links;
  const char* Text;
  int32_t Length;
};

// Code 2: close the sessions of a target whose initiators are not in the list. No output.
struct CloseExternalSessionsRequest {
  uint32_t Size;  // 272
  uint32_t Reserved;
  const NameListLinks* PartnerNames;  // initiators whose sessions stay
  char TargetName[256];
};
static_assert(sizeof(CloseExternalSessionsRequest) == 272);

// Code 3: an event for the service's event list. Input: the record, 24 + 8 x count bytes.
struct EventReport {
  uint16_t EventCode;
  uint8_t EventType;  // 0 none, 1 information, 2 warning, 3 error
  uint8_t Reserved3[5];
  const char* const* Parameters;  // the texts, in the reporter's order
  uint32_t ParameterCount;
  uint32_t Reserved20;
  // Followed by ParameterCount text addresses, where Parameters points.
};
static_assert(sizeof(EventReport) == 24);

// Code 4: run a routine in step with the service (on a thread of the service). Result 0 started,
// 170 busy (try again), 1223 the service is stopping. No output.
using SynchronizedRoutine = uint32_t (*)(void* context);
struct SynchronizeRequest {
  uint32_t Size;  // 32
  uint32_t Reserved4;
  SynchronizedRoutine Routine;
  void* Context;
  uint32_t Value;  // 1
  uint32_t Reserved28;
};
static_assert(sizeof(SynchronizeRequest) == 32);

// Code 5: input the device name (without terminator); output 8 bytes receiving a
// StorageDeviceInterface* (storage_interface.h); returned length 8.
// Code 6: release it. Input: the interface's address, followed by 32-bit close flags; the input
// length is 8 (the flags lie beyond it). No output.
struct ReleaseStorageInterfaceRequest {
  StorageDeviceInterface* Interface;
  uint32_t CloseFlags;
};

// Code 7: abort the tasks of every session of a target and logical unit whose initiator is not
// listed. No output.
struct SessionsTaskAbortRequest {
  uint32_t Size;  // 40
  uint32_t Reserved4;
  const char* TargetName;
  const char* const* ExceptedInitiators;  // null-terminated array of initiator names
  uint64_t LunAddress;  // m_LunAddress of the command that asks
  uint8_t LunNumber;    // m_Lun of that command
  uint8_t Reserved33[7];
};
static_assert(sizeof(SessionsTaskAbortRequest) == 40);

// Code 8 output: an interface-list buffer of version 3: the host name, zero-terminated, then one
// InterfaceRecordV3 per interface. Code 37 output: the host name, zero-terminated, the control
// port (32-bit), then the 4-byte IPv4 addresses. Addresses are four octets, first octet first.
struct InterfaceRecordV3 {
  uint8_t Address[4];
  uint8_t Flag;  // 1: the address comes from DHCP
  uint32_t Mtu;
  uint8_t Dns[4];
  uint8_t Dhcp[4];
  uint8_t Gateway[4];
  uint8_t NetMask[4];
  uint32_t Port;  // the iSCSI port served on that address
  uint64_t Speed;  // bits per second
};
static_assert(sizeof(InterfaceRecordV3) == 37);

// Code 10: the CHAP credentials with which the target accepts logins.
struct ChapAuthForTargetRequest {
  uint32_t Size;  // 264
  char TargetName[260];
};
static_assert(sizeof(ChapAuthForTargetRequest) == 264);
struct ChapAuthForTargetReply {
  uint32_t Size;  // 1044, set by the caller
  char ChapName[260];        // empty: no CHAP
  char ChapSecret[260];
  char MutualChapName[260];  // empty: no mutual CHAP
  char MutualChapSecret[260];
};
static_assert(sizeof(ChapAuthForTargetReply) == 1044);

// Code 11: the iSCSI port the service serves on an interface address.
struct PortForInterfaceRequest {
  uint32_t Size;  // 20
  char Address[16];  // dotted IPv4 text
};
static_assert(sizeof(PortForInterfaceRequest) == 20);
struct PortForInterfaceReply {
  uint32_t Size;  // 8
  uint16_t Port;
  uint16_t Reserved;
};
static_assert(sizeof(PortForInterfaceReply) == 8);

// Code 12: one-time credentials with which a partner may log in. No input.
struct OneTimeLoginReply {
  uint32_t Size;  // 68, set by the caller
  char Login[32];
  char Password[32];
};
static_assert(sizeof(OneTimeLoginReply) == 68);

// Code 16: remove a target and, as asked, its devices and data. No output.
struct RemoveTargetRequest {
  uint32_t Size;  // 32
  uint32_t Reserved4;
  const char* TargetName;
  uint32_t DeleteTarget;
  uint32_t DeleteDevices;
  uint32_t DeleteStoredData;
  uint32_t DeleteServiceData;
};
static_assert(sizeof(RemoveTargetRequest) == 32);

// Code 0x100: open a read-only device of plug-in type `DeviceType` over snapshot `SnapshotId` of
// the image at the Windows path `StoragePath` (held open by the calling plug-in's device
// `DeviceName`) and serve it as the next free LUN of target `TargetName`, which is made when
// there is none (with the CHAP credentials, CHAP permissions and access list of the target
// serving `DeviceName`). The device is named after `DeviceName` and the snapshot, and kept with
// the service's devices. No output. kCallbackInvalidParameter for a target name that is not a
// plain name (printable, no blank or quote, at most 223 characters); kCallbackAccessDenied for
// an existing target other than the one serving `DeviceName` or one serving only snapshots of
// the same image (its initiators are not those the device's target lets in).
struct ExposeSnapshotRequest {
  uint32_t Size;  // 1080
  uint32_t SnapshotId;
  char DeviceType[32];
  char DeviceName[260];
  char StoragePath[520];
  char TargetName[260];
};
static_assert(sizeof(ExposeSnapshotRequest) == 1080);

// Code 0x103: stop serving snapshot `SnapshotId` of the image at the Windows path `StoragePath`
// that code 0x100 serves for the device `DeviceName`: its LUN leaves every target that serves
// it, its device is closed and forgotten, and a target that code 0x100 made and that now serves
// nothing goes with its CHAP permissions. No output. kCallbackNotFound when no such snapshot
// is served; kCallbackInvalidParameter for an empty name or path.
struct HideSnapshotRequest {
  uint32_t Size;  // 788
  uint32_t SnapshotId;
  char DeviceName[260];
  char StoragePath[520];
};
static_assert(sizeof(HideSnapshotRequest) == 788);

// Code 0x102: the partner links that may log in to target `TargetName` (the one the asking
// device serves on), each under its initiator's name as the CHAP name with its secret, asking
// the target to prove itself under `TargetChapName` and that link's `TargetChapSecret` (each
// pair of nodes has credentials of its own, so that no partner can stand in for this target to
// another). The service takes these before any CHAP permission: a login under one of the names
// must come from the initiator of that name, prove the name's secret and ask for mutual CHAP,
// and its session carries kAuthenticationPartnerLink; a target with partner links chooses CHAP
// whenever an initiator offers it. A request replaces the earlier one of the same device
// (`DeviceKey`, the device's own key for itself, one per device on the node: its header's path),
// leaving the logins of the target's other devices as they are; `Count` 0 takes the device's
// all away. The service keeps them in memory only and never logs a secret; the plug-in gives
// them again whenever it opens the device. No output. kCallbackInvalidParameter for an empty
// target name or device key, a name or secret that is empty or not terminated, or more than
// kMaxPartnerLinkLogins logins.
inline constexpr uint32_t kMaxPartnerLinkLogins = 32;
struct PartnerLinkLoginRecord {
  char ChapName[260];
  char ChapSecret[260];
  char TargetChapSecret[260];
};
static_assert(sizeof(PartnerLinkLoginRecord) == 780);
struct PartnerLinkLoginsRequest {
  uint32_t Size;  // 804
  uint32_t Count;
  const PartnerLinkLoginRecord* Logins;  // Count records
  char TargetName[260];
  char TargetChapName[260];
  char DeviceKey[260];
  uint8_t Reserved[8];
};
static_assert(sizeof(PartnerLinkLoginsRequest) == 804);

// Code 17 output: the service's state.
struct ServerStateReply {
  uint32_t State;  // kServer*
  uint32_t Size;   // 8, set by the caller
};
static_assert(sizeof(ServerStateReply) == 8);
inline constexpr uint32_t kServerStarting = 0;
inline constexpr uint32_t kServerRunning = 1;
inline constexpr uint32_t kServerStopping = 2;

// Code 21 output: the service's setup options.
struct ServerSetupOptionsReply {
  uint32_t Size;  // 16, set by the caller
  uint32_t CommandExecutionWarningLimitSeconds;  // 0: no warning
  uint32_t AutoSyncPeriodForPerformanceDegradationMinutes;
  uint32_t ScsiCommandSendTimeoutSeconds;
};
static_assert(sizeof(ServerSetupOptionsReply) == 16);
// The service's ScsiCommandSendTimeoutSeconds unless its command line sets another.
inline constexpr uint32_t kDefaultScsiCommandSendTimeoutSeconds = 15;

// Code 33: open the service's logical unit whose identification designator is given. Output 8
// bytes: the LUN object's handle. Code 34: run a command on it; the command completes through
// its own m_CompletionRoutine. Output 4 bytes: non-zero when started. Code 35: close it.
struct LunObjectByVpdIdRequest {
  void* DeviceHandle;  // the asking plug-in's handle of its device
  const uint8_t* Identification;  // byte 4 of a 32-byte identification CSCD descriptor
};
static_assert(sizeof(LunObjectByVpdIdRequest) == 16);
struct LunExecRequest {
  void* LunObject;
  LUMIVANE_SCSI_COMMAND* Command;
};
static_assert(sizeof(LunExecRequest) == 16);

// Code 36 output: 8 bytes receiving the address of the service's copy manager: one block of
// kCopyManagerSize bytes, aligned to kCopyManagerAlignment, zero-filled when the service starts
// and kept until it ends. Its layout belongs to the plug-in that uses it.
inline constexpr size_t kCopyManagerSize = 4096;
inline constexpr size_t kCopyManagerAlignment = 64;

// Code 38: a device's registration with the service's scheduler. Action 1 registers the device
// and 3 refreshes its registration (0); 2 drops it (0, or 1168 when it had none); any other
// action 87. No output.
inline constexpr uint32_t kSchedulerRegister = 1;
inline constexpr uint32_t kSchedulerUnregister = 2;
inline constexpr uint32_t kSchedulerRefresh = 3;
struct SchedulerRequest {
  uint32_t Action;
  const void* Device;  // the handle the plug-in gave for the device
  uint16_t Lun;
  const void* HeaderDocument;
};
static_assert(sizeof(SchedulerRequest) == 22);

// Code 39: switch the operating system's update service. No output.
struct UpdateServiceControlRequest {
  const char* TargetName;
  uint32_t Action;  // 1 enable, 2 disable
  uint32_t Reserved;
};
static_assert(sizeof(UpdateServiceControlRequest) == 16);

// Code 41: input 8 bytes, the asking plug-in's handle of its device. Output:
struct CoreDeviceInfoReply {
  uint32_t bIsActive;
  uint32_t bIsAttached;
  char szTargetName[260];
  char Second[260];
};
static_assert(sizeof(CoreDeviceInfoReply) == 528);

// Code 42: add or update the access record that admits a device's partners. No output.
struct AddIqnAclRequest {
  const char* RecordName;
  uint32_t Reserved8;
  uint32_t Reserved12;
  const char* TargetName;
  const char* FirstPartnerNames;   // names joined by "|"
  const char* SecondPartnerNames;  // names joined by "|"
  uint32_t Value;  // 1
  uint32_t Reserved44;
};
static_assert(sizeof(AddIqnAclRequest) == 48);
static_assert(offsetof(AddIqnAclRequest, TargetName) == 16);
static_assert(offsetof(AddIqnAclRequest, Value) == 40);

// Code 43: take partners' names out of that record. No output.
struct RemoveIqnAclRequest {
  const char* RecordName;
  const char* TargetName;
  const char* PartnerNames;  // names joined by "|"
  uint32_t Value;  // 1
  uint32_t Reserved28;
};
static_assert(sizeof(RemoveIqnAclRequest) == 32);

#pragma pack(pop)

}  // namespace ssc

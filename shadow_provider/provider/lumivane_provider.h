// The shadow-copy provider's object: the coordinator asks it which volumes it supports, adds
// volumes to a set and walks the set through its steps or aborts it. The steps become in-band
// signals to the storage server behind the set's first volume and progress reports in the
// snapshot agent's block; the object vetoes the set when the agent asks for an abort, a step
// comes out of order or for another set, the server does not get ready in time, or the commit
// signal fails. Objects live in the host's main apartment (the class has no threading model),
// so their calls never overlap. Every method logs its entry and exit (provider_log.h) on every
// path; an allocation failure gives E_OUTOFMEMORY, any other unexpected failure S_FALSE.
#pragma once

#include <array>
#include <vector>

#include "platform/com/object.h"
#include "platform/os/device.h"
#include "platform/vss/provider.h"
#include "shadow_provider/Snapwright.h"
#include "shadow_provider/in_band/shared_vss_block.h"
#include "shadow_provider/log/provider_allocator.h"

namespace snapwright {

// A volume name as the set keeps it: up to 267 characters and a NUL.
inline constexpr std::size_t kVolumeNameRoom = 268;
using VolumeName = std::array<char16_t, kVolumeNameRoom>;

// Modes of CLumivaneProvider::SendSignal.
enum SignalMode { SS_OPEN = 0, SS_SEND = 1, SS_CLOSE = 2 };

class CLumivaneProvider : public com::ObjectRoot,
                          public IVssSoftwareSnapshotProvider,
                          public IVssProviderCreateSnapshotSet,
                          public IVssProviderNotifications,
                          public com::DispatchImpl<ILumivaneProvider> {
 public:
  using Interfaces = com::InterfaceList<IVssSoftwareSnapshotProvider, IVssProviderCreateSnapshotSet,
                                        IVssProviderNotifications, ILumivaneProvider>;
  static constexpr bool kAggregatable = false;

  CLumivaneProvider();
  ~CLumivaneProvider();

  HRESULT SetContext(LONG context) override;
  HRESULT GetSnapshotProperties(VSS_ID snapshot_id, VSS_SNAPSHOT_PROP* properties) override;
  HRESULT Query(VSS_ID queried_id, VSS_OBJECT_TYPE queried_type, VSS_OBJECT_TYPE returned_type,
                IVssEnumObject** enumeration) override;
  HRESULT DeleteSnapshots(VSS_ID source_id, VSS_OBJECT_TYPE source_type, BOOL force, LONG* deleted_count,
                          VSS_ID* not_deleted_id) override;
  HRESULT BeginPrepareSnapshot(VSS_ID set_id, VSS_ID snapshot_id, VSS_PWSZ volume_name, LONG new_context) override;
  HRESULT IsVolumeSupported(VSS_PWSZ volume_name, BOOL* supported) override;
  HRESULT IsVolumeSnapshotted(VSS_PWSZ volume_name, BOOL* snapshots_present, LONG* snapshot_compatibility) override;
  HRESULT SetSnapshotProperty(VSS_ID snapshot_id, VSS_SNAPSHOT_PROPERTY_ID property, VARIANT value) override;
  HRESULT RevertToSnapshot(VSS_ID snapshot_id) override;
  HRESULT QueryRevertStatus(VSS_PWSZ volume_name, IVssAsync** operation) override;

  HRESULT EndPrepareSnapshots(VSS_ID set_id) override;
  HRESULT PreCommitSnapshots(VSS_ID set_id) override;
  HRESULT CommitSnapshots(VSS_ID set_id) override;
  HRESULT PostCommitSnapshots(VSS_ID set_id, LONG snapshot_count) override;
  HRESULT PreFinalCommitSnapshots(VSS_ID set_id) override;
  HRESULT PostFinalCommitSnapshots(VSS_ID set_id) override;
  HRESULT AbortSnapshots(VSS_ID set_id) override;

  HRESULT OnLoad(IUnknown* callback) override;
  HRESULT OnUnload(BOOL force_unload) override;

  // Live provider objects of the process.
  static int ObjectCount() { return ms_objectCount; }

 private:
  // The agent's abort event exists: records signal kind 2 as pending, sets the block's abort
  // flag and progress 0.
  bool CheckAbortRequest();
  // One mode of the signal to the set's first volume: 0, 1 (a failed close) or the failure
  // VSS_E_UNEXPECTED_PROVIDER_ERROR.
  HRESULT SendSignal(SignalMode mode);
  // The three modes in turn; the device is closed again when the send fails.
  HRESULT SendWholeSignal();
  // The prepare command to the set's first volume; the server's answer in `status`.
  HRESULT SendPrepareSignal(uint32_t* status);

  void SetProgress(uint32_t value) { m_sharedBlock.SetProgress(value, &m_localCopy); }
  // The step's checks: the state it follows and the set; VSS_E_PROVIDER_VETO with `order_line`
  // or `set_line` logged.
  HRESULT CheckStep(int expected_state, const VSS_ID& set_id, const char* order_line, const char* set_line) const;
  void Abort();

  os::Device m_hDevice;
  std::vector<VolumeName, ProviderAllocator<VolumeName>> m_vSnapshotInfo;
  VSS_ID m_snapshotSetId = GUID_NULL;
  int m_state = VSS_SS_UNKNOWN;
  uint32_t m_signalKind = 0;
  bool m_signalPending = false;
  SharedVssBlock m_sharedBlock;
  BlockCopy m_localCopy{};

  static int ms_objectCount;
};

}  // namespace snapwright

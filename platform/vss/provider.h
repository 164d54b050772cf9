#pragma once

#include "platform/com/unknown.h"
#include "platform/com/variant.h"
#include "platform/vss/types.h"

// The interfaces a software snapshot provider implements for the coordinator. The coordinator
// calls one provider object from one thread at a time; a provider vetoes a set by returning
// VSS_E_PROVIDER_VETO (or any failure) from a step, and the coordinator then aborts the set.

struct IVssEnumObject;

// The result of a long operation that a provider runs in the background.
struct IVssAsync : IUnknown {
  static constexpr IID kIid = com::MakeGuid("5E1C3E2A-6F1D-4A2B-9C3E-7A1B0C2D4E01");
  using Base = IUnknown;

  virtual HRESULT Cancel() = 0;
  // Waits up to `milliseconds` (0xFFFFFFFF: without a limit) for the operation to end.
  virtual HRESULT Wait(DWORD milliseconds) = 0;
  // The operation's result so far (VSS_S_ASYNC_FINISHED once it ended well); `reserved` is null.
  virtual HRESULT QueryStatus(HRESULT* result, INT* reserved) = 0;
};
inline constexpr IID IID_IVssAsync = IVssAsync::kIid;

// The volumes a provider supports, the sets it is asked to prepare, and its snapshots.
struct IVssSoftwareSnapshotProvider : IUnknown {
  static constexpr IID kIid = com::MakeGuid("5E1C3E2A-6F1D-4A2B-9C3E-7A1B0C2D4E02");
  using Base = IUnknown;

  virtual HRESULT SetContext(LONG context) = 0;
  virtual HRESULT GetSnapshotProperties(VSS_ID snapshot_id, VSS_SNAPSHOT_PROP* properties) = 0;
  // The provider's objects of `returned_type` that belong to `queried_id`; the caller owns the
  // enumeration (which may be null when there is nothing to list).
  virtual HRESULT Query(VSS_ID queried_id, VSS_OBJECT_TYPE queried_type,
                        VSS_OBJECT_TYPE returned_type, IVssEnumObject** enumeration) = 0;
  virtual HRESULT DeleteSnapshots(VSS_ID source_id, VSS_OBJECT_TYPE source_type, BOOL force,
                                  LONG* deleted_count, VSS_ID* not_deleted_id) = 0;
  // Adds `volume_name` to the set `set_id` as snapshot `snapshot_id`; the first call of a set
  // starts it.
  virtual HRESULT BeginPrepareSnapshot(VSS_ID set_id, VSS_ID snapshot_id, VSS_PWSZ volume_name,
                                       LONG new_context) = 0;
  virtual HRESULT IsVolumeSupported(VSS_PWSZ volume_name, BOOL* supported) = 0;
  virtual HRESULT IsVolumeSnapshotted(VSS_PWSZ volume_name, BOOL* snapshots_present,
                                      LONG* snapshot_compatibility) = 0;
  virtual HRESULT SetSnapshotProperty(VSS_ID snapshot_id, VSS_SNAPSHOT_PROPERTY_ID property,
                                      VARIANT value) = 0;
  virtual HRESULT RevertToSnapshot(VSS_ID snapshot_id) = 0;
  virtual HRESULT QueryRevertStatus(VSS_PWSZ volume_name, IVssAsync** operation) = 0;
};
inline constexpr IID IID_IVssSoftwareSnapshotProvider = IVssSoftwareSnapshotProvider::kIid;

// The steps of one snapshot set, called in this order with the set's identifier, or
// AbortSnapshots after any of them failed.
struct IVssProviderCreateSnapshotSet : IUnknown {
  static constexpr IID kIid = com::MakeGuid("5E1C3E2A-6F1D-4A2B-9C3E-7A1B0C2D4E03");
  using Base = IUnknown;

  virtual HRESULT EndPrepareSnapshots(VSS_ID set_id) = 0;
  virtual HRESULT PreCommitSnapshots(VSS_ID set_id) = 0;
  virtual HRESULT CommitSnapshots(VSS_ID set_id) = 0;
  // `snapshot_count`: the number of this provider's volumes in the set.
  virtual HRESULT PostCommitSnapshots(VSS_ID set_id, LONG snapshot_count) = 0;
  virtual HRESULT PreFinalCommitSnapshots(VSS_ID set_id) = 0;
  virtual HRESULT PostFinalCommitSnapshots(VSS_ID set_id) = 0;
  virtual HRESULT AbortSnapshots(VSS_ID set_id) = 0;
};
inline constexpr IID IID_IVssProviderCreateSnapshotSet = IVssProviderCreateSnapshotSet::kIid;

// Told when the coordinator starts and stops using a provider.
struct IVssProviderNotifications : IUnknown {
  static constexpr IID kIid = com::MakeGuid("5E1C3E2A-6F1D-4A2B-9C3E-7A1B0C2D4E04");
  using Base = IUnknown;

  virtual HRESULT OnLoad(IUnknown* callback) = 0;
  virtual HRESULT OnUnload(BOOL force_unload) = 0;
};
inline constexpr IID IID_IVssProviderNotifications = IVssProviderNotifications::kIid;

#pragma once

#include "platform/com/unknown.h"
#include "platform/vss/types.h"

// The coordinator's interfaces: its class, the administration of registered providers and the
// enumeration of objects that queries answer with.

// The coordinator class, served by build/lib/vss_coordinator.so once registered.
inline constexpr CLSID CLSID_VSSCoordinator = com::MakeGuid("5E1C3E2A-6F1D-4A2B-9C3E-7A1B0C2D4E10");

// Walks the records of a query. Each record handed out is the caller's own, with its strings
// (vss::FreeObjectProperties frees them).
struct IVssEnumObject : IUnknown {
  static constexpr IID kIid = com::MakeGuid("5E1C3E2A-6F1D-4A2B-9C3E-7A1B0C2D4E05");
  using Base = IUnknown;

  // Copies up to `count` records into `items`; S_FALSE when fewer were left. `fetched` may be
  // null only when `count` is 1.
  virtual HRESULT Next(ULONG count, VSS_OBJECT_PROP* items, ULONG* fetched) = 0;
  // Skips `count` records; S_FALSE when fewer were left.
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;
  // A new enumeration over the same records at the same position.
  virtual HRESULT Clone(IVssEnumObject** copy) = 0;
};
inline constexpr IID IID_IVssEnumObject = IVssEnumObject::kIid;

// Keeps the providers the coordinator knows, in the registry store, so every process sees the
// same ones. Safe from any thread and any number of processes.
struct IVssAdmin : IUnknown {
  static constexpr IID kIid = com::MakeGuid("5E1C3E2A-6F1D-4A2B-9C3E-7A1B0C2D4E06");
  using Base = IUnknown;

  // Keeps a provider. E_INVALIDARG for a null identifier, version identifier or class, a class
  // that is not registered as an in-process server, an empty name or version text, or an unknown
  // type; VSS_E_PROVIDER_ALREADY_REGISTERED when `provider_id` is kept already.
  virtual HRESULT RegisterProvider(VSS_ID provider_id, CLSID class_id, VSS_PWSZ name,
                                   VSS_PROVIDER_TYPE type, VSS_PWSZ version,
                                   VSS_ID version_id) = 0;
  // Forgets a provider; VSS_E_PROVIDER_NOT_REGISTERED when it is not kept.
  virtual HRESULT UnregisterProvider(VSS_ID provider_id) = 0;
  // The kept providers as VSS_OBJECT_PROVIDER records, in the order of their identifiers.
  virtual HRESULT QueryProviders(IVssEnumObject** enumeration) = 0;
  // Nothing is in progress outside a snapshot program's own run, so this only succeeds.
  virtual HRESULT AbortAllSnapshotsInProgress() = 0;
};
inline constexpr IID IID_IVssAdmin = IVssAdmin::kIid;

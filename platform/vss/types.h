#pragma once

#include <string_view>

#include "platform/com/guid.h"
#include "platform/com/hresult.h"
#include "platform/com/types.h"

// The values and records that the shadow-copy coordinator and its providers exchange. Strings in
// the records are NUL-terminated UTF-16 from the task allocator; whoever receives a record owns
// its strings and frees them with FreeSnapshotProperties or FreeProviderProperties.

using VSS_ID = GUID;
using VSS_PWSZ = OLECHAR*;
using VSS_TIMESTAMP = LONGLONG;

enum VSS_OBJECT_TYPE : INT {
  VSS_OBJECT_UNKNOWN = 0,
  VSS_OBJECT_NONE = 1,
  VSS_OBJECT_SNAPSHOT_SET = 2,
  VSS_OBJECT_SNAPSHOT = 3,
  VSS_OBJECT_PROVIDER = 4,
};

enum VSS_PROVIDER_TYPE : INT {
  VSS_PROV_UNKNOWN = 0,
  VSS_PROV_SYSTEM = 1,
  VSS_PROV_SOFTWARE = 2,
  VSS_PROV_HARDWARE = 3,
  VSS_PROV_FILESHARE = 4,
};

// The states a snapshot set passes through, with the numbers providers keep.
enum VSS_SNAPSHOT_STATE : INT {
  VSS_SS_UNKNOWN = 0,
  VSS_SS_PREPARING = 1,
  VSS_SS_PROCESSING_PREPARE = 2,
  VSS_SS_PREPARED = 3,
  VSS_SS_PROCESSING_PRECOMMIT = 4,
  VSS_SS_PRECOMMITTED = 5,
  VSS_SS_PROCESSING_COMMIT = 6,
  VSS_SS_COMMITTED = 7,
  VSS_SS_PROCESSING_POSTCOMMIT = 8,
  VSS_SS_PROCESSING_PREFINALCOMMIT = 9,
  VSS_SS_PREFINALCOMMITTED = 10,
  VSS_SS_PROCESSING_POSTFINALCOMMIT = 11,
  VSS_SS_CREATED = 12,
  VSS_SS_ABORTED = 13,
  VSS_SS_DELETED = 14,
  VSS_SS_POSTCOMMITTED = 15,
};

enum VSS_SNAPSHOT_PROPERTY_ID : INT {
  VSS_SPROPID_UNKNOWN = 0,
  VSS_SPROPID_SNAPSHOT_ID = 1,
  VSS_SPROPID_SNAPSHOT_SET_ID = 2,
  VSS_SPROPID_SNAPSHOTS_COUNT = 3,
  VSS_SPROPID_SNAPSHOT_DEVICE = 4,
  VSS_SPROPID_ORIGINAL_VOLUME = 5,
  VSS_SPROPID_ORIGINATING_MACHINE = 6,
  VSS_SPROPID_SERVICE_MACHINE = 7,
  VSS_SPROPID_EXPOSED_NAME = 8,
  VSS_SPROPID_EXPOSED_PATH = 9,
  VSS_SPROPID_PROVIDER_ID = 10,
  VSS_SPROPID_SNAPSHOT_ATTRIBUTES = 11,
  VSS_SPROPID_CREATION_TIMESTAMP = 12,
  VSS_SPROPID_STATUS = 13,
};

// The context of a set taken for a backup, the one the snapshot program uses.
inline constexpr LONG VSS_CTX_BACKUP = 0;

// Results, with the coordinator's numbers.
inline constexpr HRESULT VSS_S_ASYNC_FINISHED = static_cast<HRESULT>(0x0004230Au);
inline constexpr HRESULT VSS_E_BAD_STATE = static_cast<HRESULT>(0x80042301u);
inline constexpr HRESULT VSS_E_PROVIDER_ALREADY_REGISTERED = static_cast<HRESULT>(0x80042303u);
inline constexpr HRESULT VSS_E_PROVIDER_NOT_REGISTERED = static_cast<HRESULT>(0x80042304u);
inline constexpr HRESULT VSS_E_PROVIDER_VETO = static_cast<HRESULT>(0x80042306u);
inline constexpr HRESULT VSS_E_PROVIDER_IN_USE = static_cast<HRESULT>(0x80042307u);
inline constexpr HRESULT VSS_E_OBJECT_NOT_FOUND = static_cast<HRESULT>(0x80042308u);
inline constexpr HRESULT VSS_E_VOLUME_NOT_SUPPORTED = static_cast<HRESULT>(0x8004230Cu);
inline constexpr HRESULT VSS_E_VOLUME_NOT_SUPPORTED_BY_PROVIDER = static_cast<HRESULT>(0x8004230Eu);
inline constexpr HRESULT VSS_E_UNEXPECTED_PROVIDER_ERROR = static_cast<HRESULT>(0x8004230Fu);

struct VSS_SNAPSHOT_PROP {
  VSS_ID m_SnapshotId;
  VSS_ID m_SnapshotSetId;
  LONG m_lSnapshotsCount;
  VSS_PWSZ m_pwszSnapshotDeviceObject;
  VSS_PWSZ m_pwszOriginalVolumeName;
  VSS_PWSZ m_pwszOriginatingMachine;
  VSS_PWSZ m_pwszServiceMachine;
  VSS_PWSZ m_pwszExposedName;
  VSS_PWSZ m_pwszExposedPath;
  VSS_ID m_ProviderId;
  LONG m_lSnapshotAttributes;
  VSS_TIMESTAMP m_tsCreationTimestamp;
  VSS_SNAPSHOT_STATE m_eStatus;
};

struct VSS_PROVIDER_PROP {
  VSS_ID m_ProviderId;
  VSS_PWSZ m_pwszProviderName;
  VSS_PROVIDER_TYPE m_eProviderType;
  VSS_PWSZ m_pwszProviderVersion;
  VSS_ID m_ProviderVersionId;
  CLSID m_ClassId;
};

union VSS_OBJECT_UNION {
  VSS_SNAPSHOT_PROP Snap;
  VSS_PROVIDER_PROP Prov;
};

// One object of a query's answer: `Type` tells which member of `Obj` is filled.
struct VSS_OBJECT_PROP {
  VSS_OBJECT_TYPE Type;
  VSS_OBJECT_UNION Obj;
};

namespace vss {

// Frees the strings of a record and clears them; the record itself stays the caller's.
void FreeSnapshotProperties(VSS_SNAPSHOT_PROP* properties);
void FreeProviderProperties(VSS_PROVIDER_PROP* properties);
// Frees the strings of whichever record `object` holds.
void FreeObjectProperties(VSS_OBJECT_PROP* object);

// A copy of `text` from the task allocator, or null when it cannot be had.
VSS_PWSZ CopyTaskString(std::u16string_view text);

}  // namespace vss

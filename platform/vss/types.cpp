/*
 * Manages the strings inside snapshot and provider records, which live in COM task memory so that
 * one module can allocate them and another free them. CopyTaskString makes such a string, and the
 * Free functions release the strings of a record but not the record.
 */
#include "platform/vss/types.h"

#include <cstring>
#include <string_view>

#include "platform/com/task_memory.h"

namespace vss {

namespace {

// Clearing the pointer makes a second free of the same record harmless, as CoTaskMemFree ignores
// null.
void FreeString(VSS_PWSZ* text) {
  CoTaskMemFree(*text);
  *text = nullptr;
}

}  // namespace

void FreeSnapshotProperties(VSS_SNAPSHOT_PROP* properties) {
  if (!properties) return;
  FreeString(&properties->m_pwszSnapshotDeviceObject);
  FreeString(&properties->m_pwszOriginalVolumeName);
  FreeString(&properties->m_pwszOriginatingMachine);
  FreeString(&properties->m_pwszServiceMachine);
  FreeString(&properties->m_pwszExposedName);
  FreeString(&properties->m_pwszExposedPath);
}

void FreeProviderProperties(VSS_PROVIDER_PROP* properties) {
  if (!properties) return;
  FreeString(&properties->m_pwszProviderName);
  FreeString(&properties->m_pwszProviderVersion);
}

void FreeObjectProperties(VSS_OBJECT_PROP* object) {
  if (!object) return;
  // `Type` must be right, because the wrong union member would pass other data to the allocator as
  // pointers. Other types free nothing.
  if (object->Type == VSS_OBJECT_SNAPSHOT) FreeSnapshotProperties(&object->Obj.Snap);
  if (object->Type == VSS_OBJECT_PROVIDER) FreeProviderProperties(&object->Obj.Prov);
}

VSS_PWSZ CopyTaskString(std::u16string_view text) {
  // One unit more for the terminator: two characters take 6 bytes, and an empty text still gives a
  // valid string, not null.
  auto* copy = static_cast<VSS_PWSZ>(CoTaskMemAlloc((text.size() + 1) * sizeof(OLECHAR)));
  if (!copy) return nullptr;
  std::memcpy(copy, text.data(), text.size() * sizeof(OLECHAR));
  copy[text.size()] = u'\0';
  return copy;
}

}  // namespace vss

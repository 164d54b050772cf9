// The module's life cycle behind SscPort_InitEx and SscPort_Done: a reference count changed
// atomically, the first initialisation reading the settings and preparing the device core, the
// last shutdown taking the core down. Any thread; the service does not run other entry points
// while the first initialisation runs.
#pragma once

#include <cstdint>

#include "platform/storage_service/plugin_api/name_value.h"
#include "platform/storage_service/plugin_api/service_callback.h"

namespace duplane {

// SscPort_InitEx: counts the call; the first one initialises and returns the device core's
// result (a failure is not counted, so a later call initialises afresh); later ones return 0.
uint32_t InitializeModule(const ssc::NameValuePair* pairs, uint32_t count,
                          ssc::ServiceCallback callback, void* context);

// SscPort_Done: uncounts one initialisation (never below 0); the last one shuts down. Returns 0.
uint32_t ShutdownModule();

int32_t ModuleReferenceCount();

struct SnapshotsRoot;
// The image folder that holds a snapshots storage path, as the header's checks see it: whether
// folders may be made there, whether it serves journal files (".lvcbt"), and the full path.
bool ResolveSnapshotsRoot(const char* path, SnapshotsRoot* root);

}  // namespace duplane

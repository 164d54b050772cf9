#pragma once

#include <string>
#include <string_view>

#include "platform/os/error.h"

// The naming and folders that the layer's named objects share (named_objects.h, named_mutex.h).
namespace os::named_objects {

// Splits "Global\NAME", "Local\NAME" or "NAME" (Local) into its namespace and NAME; false for a
// malformed name (NAME empty, "." or "..", or holding '/', '\' or NUL).
bool SplitName(std::string_view name, bool* global, std::string_view* base);

// The folder of this desktop session's "Local\" objects (os/desktop_session.h) in the runtime
// folder: RUNTIME/Local/SESSION.
std::string LocalFolder();

// Makes the missing folders of `path` (mode 0700); kErrorAccessDenied unless the runtime folder
// and the folder that holds `path` are the caller's own and writable by nobody else.
ErrorCode MakePrivateFolders(const std::string& path);

}  // namespace os::named_objects

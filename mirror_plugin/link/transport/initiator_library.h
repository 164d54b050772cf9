// The user-mode initiator library, bound once for the whole process: loaded from the lib folder
// beside the program's folder and its fifteen entry points bound by name. Every transport object
// that initialised its core holds one count on the binding; the library is released when the
// last count goes.
#pragma once

#include <cstdint>

#include "platform/iscsi/carrowend/entry_table.h"

namespace duplane {

using InitiatorLibrary = carrowend::EntryTable;

// Adds one count, loading and binding the library for the first: 0, or the loader's code (a
// missing entry point gives 127), logged under `name`.
uint32_t AcquireInitiatorLibrary(const char* name);
// Gives one count back; the last unloads the library.
void ReleaseInitiatorLibrary();
bool IsInitiatorLibraryBound();
// The bound entry points; valid while a count is held.
const InitiatorLibrary& BoundInitiatorLibrary();

}  // namespace duplane

// Allocation failures on demand: a program that links this library replaces the global operator
// new, which the modules it loads allocate through as well, and while armed fails the next
// allocation that code of one module asks for, once. The same replacement preloaded into another
// program (preload/, build/lib/lumivane-failing-allocation.so) is armed by SIGUSR2 for that
// program's own code, the signal's value (sigqueue) counting the allocations let through first.
// Safe from any thread.
#pragma once

#include <string>

namespace test_support {

// Arms the failure for the module (a shared library the process has loaded) whose file name
// ends with `module_file`; true when such a module is loaded.
bool FailNextAllocationOf(const std::string& module_file);
// Whether an armed failure has happened since it was armed (it then disarms itself).
bool AllocationFailed();
// Disarms a failure that has not happened.
void Disarm();
// Arms the failure for the module at `module_base`, letting `skip` of its allocations through
// first; async-signal-safe (the base comes from ModuleBaseOf).
void ArmFor(const void* module_base, int skip);
// The base of the module that holds `address`, or null.
const void* ModuleBaseOf(const void* address);
// The base of the loaded module whose file name ends with `module_file`, or null.
const void* ModuleBaseOfFile(const std::string& module_file);

}  // namespace test_support

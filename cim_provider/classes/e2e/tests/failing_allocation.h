// Allocation failures on demand for the tests of this program: the program replaces the global
// operator new, which the modules it loads allocate through as well, and while armed fails the
// next allocation that code of one module asks for, once. Safe from any thread.
#pragma once

#include <string>

namespace cimple::testing {

// Arms the failure for the module (a shared library the process has loaded) whose file name
// ends with `module_file`; true when such a module is loaded.
bool FailNextAllocationOf(const std::string& module_file);
// Whether an armed failure has happened since it was armed (it then disarms itself).
bool AllocationFailed();
// Disarms a failure that has not happened.
void Disarm();

}  // namespace cimple::testing

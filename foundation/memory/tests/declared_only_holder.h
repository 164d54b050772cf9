#pragma once

#include "foundation/memory/shared_ptr.h"

// A type the holder's own file only declares, and that file's use of a SharedPtr of it.
struct DeclaredOnly;

// Lets go of `held` in a file that sees no definition of DeclaredOnly.
void ReleaseWhereOnlyDeclared(SharedPtr<DeclaredOnly>& held);

// Compiled alone (not in the test program's unity file), so DeclaredOnly stays incomplete here.
#include "foundation/memory/tests/declared_only_holder.h"

void ReleaseWhereOnlyDeclared(SharedPtr<DeclaredOnly>& held) { held.Release(); }

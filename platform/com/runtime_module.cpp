// The module object of the runtime itself, for the objects it makes (error information,
// enumerators).
#include "platform/com/module.h"

namespace {
com::ModuleDescription Describe() { return {}; }
}  // namespace

LUMIVANE_COM_HOST(Describe)

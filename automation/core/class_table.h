// The module's table of classes and its registration: every coclass of the library in the
// module's order, each with its registration and its class object.
#pragma once

#include "platform/com/module.h"

namespace lumivanex {

com::ModuleDescription DescribeModule();

}  // namespace lumivanex

#pragma once

// What the server's operations share: a framework instance that one scope owns, and the one way
// an operation fails with a CIM error.

#include <memory>
#include <string>

#include "platform/cim/framework/instance.h"
#include "platform/cim/xml/cim_status.h"

namespace cimserver {

struct Instance_Destroyer {
  void operator()(cimple::Instance* instance) const { cimple::destroy(instance); }
};
using Owned_Instance = std::unique_ptr<cimple::Instance, Instance_Destroyer>;

// Sets `*error` to `code` and `description`; false, for `return fail_with(...)`.
inline bool fail_with(cimxml::Cim_Error* error, int code, std::string description) {
  *error = cimxml::Cim_Error{code, std::move(description)};
  return false;
}

}  // namespace cimserver

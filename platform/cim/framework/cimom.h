#pragma once

// What a provider may tell the CIM server that hosts its module. Safe from any thread.

namespace cimple {
namespace cimom {

// Whether the CIM server may unload the module (true until a provider says otherwise).
void allow_unload(bool allow);
bool unload_allowed();

}  // namespace cimom
}  // namespace cimple

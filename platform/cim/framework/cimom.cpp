/*
 * Holds one atomic flag, so threads can set and read it without a lock.
 */
#include "platform/cim/framework/cimom.h"

#include <atomic>

namespace cimple {
namespace cimom {
namespace {

std::atomic<bool> g_unload_allowed{true};

}  // namespace

void allow_unload(bool allow) { g_unload_allowed.store(allow); }
bool unload_allowed() { return g_unload_allowed.load(); }

}  // namespace cimom
}  // namespace cimple

/*
 * Publishes the installed store through one atomic pointer, readable from any thread, without
 * owning it.
 */
#include "console/model/saved_connections.h"

#include <atomic>

namespace {
std::atomic<SavedConnections*> installed{nullptr};
}  // namespace

SavedConnections* GetSavedConnections() { return installed.load(); }

void SetSavedConnections(SavedConnections* connections) { installed.store(connections); }

#include "console/model/saved_connections.h"

#include <atomic>

namespace {
std::atomic<SavedConnections*> installedConnections{nullptr};
}  // namespace

SavedConnections* GetSavedConnections() { return installedConnections.load(); }

void SetSavedConnections(SavedConnections* connections) { installedConnections.store(connections); }

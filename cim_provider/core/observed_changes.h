#pragma once

// What the change observer compares and names of the instances it watches: storage systems,
// concrete pools and storage volumes. Pure functions; any thread.

#include <string>

#include "platform/cim/framework/instance.h"

namespace cimple {

// How a new instance stands to the one of the previous generation with its keys.
enum class InstanceComparison {
  kSame = 0,
  kModified = 1,
  kNotComparable = 2,  // different classes, or a class the observer cannot view as its own
  kMissing = 3,        // one of the two is null
};

// Compares what clients watch of an observed class: a storage system's ElementName, HealthState
// and OperationalStatus; a concrete pool's total and remaining space, Name and ElementName; a
// volume's NumberOfBlocks, Name and ElementName. Instances of any other class are the same.
InstanceComparison CompareObservedInstances(const Instance* previous, const Instance* current);

// The object path of an observed instance on `host` in the provider's namespace, with the key
// clients name it by: //host/root/lumivane/LUMIVANE_StorageSystem.Name="..." (InstanceID for a
// pool, DeviceID for a volume; a quote or backslash in the value escaped); empty for any other
// class.
std::string ObservedInstancePath(const Instance* instance, const std::string& host);

// The name of this machine for object paths: its host name, or "localhost" when the system
// cannot give one.
std::string ObjectPathHostName();

}  // namespace cimple

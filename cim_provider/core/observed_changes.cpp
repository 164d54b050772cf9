/*
 * Classifies the difference between two instances of a watched class, and builds the object path
 * that names one. CompareObservedInstances settles nulls and unequal class names first, then takes
 * its answer from the one typed comparison that recognises the class. ObservedInstancePath tries
 * the same three classes in turn to choose the key property. Both recognise a class by name
 * through ViewedAs, and nothing here keeps state between calls.
 */
#include "cim_provider/core/observed_changes.h"

#include <optional>
#include <string_view>

#include "cim_provider/classes/schema/LUMIVANE_ConcretePool.h"
#include "cim_provider/classes/schema/LUMIVANE_StorageSystem.h"
#include "cim_provider/classes/schema/LUMIVANE_StorageVolume.h"
#include "cim_provider/core/namespaces.h"
#include "platform/os/host.h"

namespace cimple {
namespace {

bool SameClassName(const Instance* a, const Instance* b) {
  // Compares the characters of the names, not their addresses, which can differ between two
  // meta-classes of one class.
  return std::string_view(a->meta_class->name) == b->meta_class->name;
}

// The instance as the observed class `T` when it is one (by class name: copies of the module's
// classes made elsewhere carry meta-classes of their own), else null.
template <class T>
const T* ViewedAs(const Instance* instance) {
  return instance && std::string_view(instance->meta_class->name) == T::static_meta_class.name
             ? static_cast<const T*>(instance)
             : nullptr;
}

// Looks at the value alone, so a change of just the null flag is no difference here, unlike in
// NumberDiffers.
bool TextDiffers(const Property<String>& a, const Property<String>& b) { return !(a.value == b.value); }

template <class N>
bool NumberDiffers(const Property<N>& a, const Property<N>& b) {
  // Two nulls are equal whatever values they carry, while null against 0 is a difference: the
  // values count only when neither side is null.
  return a.null != b.null || (!a.null && a.value != b.value);
}

bool SystemModified(const LUMIVANE_StorageSystem& a, const LUMIVANE_StorageSystem& b) {
  return TextDiffers(a.ElementName, b.ElementName) || a.HealthState.value != b.HealthState.value ||
         !(a.OperationalStatus.value == b.OperationalStatus.value);
}

bool PoolModified(const LUMIVANE_ConcretePool& a, const LUMIVANE_ConcretePool& b) {
  return NumberDiffers(a.TotalManagedSpace, b.TotalManagedSpace) ||
         NumberDiffers(a.RemainingManagedSpace, b.RemainingManagedSpace) || TextDiffers(a.Name, b.Name) ||
         TextDiffers(a.ElementName, b.ElementName);
}

bool VolumeModified(const LUMIVANE_StorageVolume& a, const LUMIVANE_StorageVolume& b) {
  return NumberDiffers(a.NumberOfBlocks, b.NumberOfBlocks) || TextDiffers(a.Name, b.Name) ||
         TextDiffers(a.ElementName, b.ElementName);
}

// The comparison of two instances of one class as `T`; none when that class is not `T`.
template <class T>
std::optional<InstanceComparison> CompareAs(const Instance* previous, const Instance* current,
                                            bool (*modified)(const T&, const T&)) {
  const T* a = ViewedAs<T>(previous);
  const T* b = ViewedAs<T>(current);
  // No view on either side means the class is not `T`, and the caller goes on to the next
  // comparison. A view on one side only cannot come from CompareObservedInstances, which has
  // matched the names before.
  if (!a && !b) return std::nullopt;
  if (!a || !b) return InstanceComparison::kNotComparable;
  return modified(*a, *b) ? InstanceComparison::kModified : InstanceComparison::kSame;
}

// The key's value quoted as object paths quote texts: a quote or a backslash inside it escaped,
// so that a value holding one cannot end the key early.
std::string PathWith(const std::string& host, const char* class_name, const char* key, const String& value) {
  // With host h, class LUMIVANE_StorageSystem, key Name and the value a"b, the result is
  // //h/root/lumivane/LUMIVANE_StorageSystem.Name="a\"b".
  std::string path = "//";
  path.append(host).append("/").append(kProviderNamespace).append("/").append(class_name);
  path.append(".").append(key).append("=\"");
  for (const char c : value.str()) {
    if (c == '"' || c == '\\') path.push_back('\\');
    path.push_back(c);
  }
  return path.append("\"");
}

}  // namespace

InstanceComparison CompareObservedInstances(const Instance* previous, const Instance* current) {
  if (!previous || !current) return InstanceComparison::kMissing;
  if (!SameClassName(previous, current)) return InstanceComparison::kNotComparable;
  // The three comparisons run while the list is built, before the loop starts. At most one holds a
  // value, because the pair has a single class name.
  for (const auto comparison : {CompareAs(previous, current, &SystemModified), CompareAs(previous, current, &PoolModified),
                                CompareAs(previous, current, &VolumeModified)}) {
    if (comparison) return *comparison;
  }
  return InstanceComparison::kSame;
}

std::string ObservedInstancePath(const Instance* instance, const std::string& host) {
  if (const auto* system = ViewedAs<LUMIVANE_StorageSystem>(instance)) {
    return PathWith(host, system->meta_class->name, "Name", system->Name.value);
  }
  if (const auto* pool = ViewedAs<LUMIVANE_ConcretePool>(instance)) {
    return PathWith(host, pool->meta_class->name, "InstanceID", pool->InstanceID.value);
  }
  if (const auto* volume = ViewedAs<LUMIVANE_StorageVolume>(instance)) {
    return PathWith(host, volume->meta_class->name, "DeviceID", volume->DeviceID.value);
  }
  return "";
}

std::string ObjectPathHostName() {
  std::string host = os::HostName();
  return host.empty() ? "localhost" : host;
}

}  // namespace cimple

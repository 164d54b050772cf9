#pragma once

// The map of the storage systems, the concrete pools and the storage volumes of the model: an
// instance map that tells the change observer of every insertion (before the instance goes in)
// and of every removal by position (before the instance goes). Clearing tells it nothing. Used
// like the other maps, under the refresh lock's write side.

#include <cstddef>

#include "cim_provider/core/update_observer.h"
#include "platform/cim/framework/instance_map.h"

namespace cimple {

template <class T>
class LUMIVANE_Instance_Map : public Instance_Map<T> {
 public:
  explicit LUMIVANE_Instance_Map(LUMIVANE_UpdateObserver* observer) : m_observer(observer) {}
  ~LUMIVANE_Instance_Map() override = default;

  ptrdiff_t insert(T* instance) override {
    m_observer->Insert(instance);
    return Instance_Map<T>::insert(instance);
  }

  void remove(size_t position) override {
    if (const T* instance = (*this)[position]) m_observer->Remove(instance);
    Instance_Map<T>::remove(position);
  }

 private:
  LUMIVANE_UpdateObserver* m_observer;
};

}  // namespace cimple

#pragma once

// The provider of one indication class: it keeps the handler that the CIM server gives it with
// a subscription, hands it to the change observer's slot of its class and decides, with every
// subscription that starts or ends, whether the module may be unloaded. Disabling lets the
// handler go: it is destroyed at once, or by a send that is handing it an indication just then,
// once that send is done. Any thread; enabling and disabling may come from different ones.

#include <memory>
#include <mutex>

#include "cim_provider/core/resource.h"
#include "platform/cim/framework/handlers.h"
#include "platform/cim/framework/status.h"

namespace cimple {

template <class T>
class Indication_Provider {
 public:
  using Class = T;

  int32_t load() { return STATUS_OK; }
  int32_t unload() { return STATUS_OK; }

  // Takes `handler` over (a handler kept from before is let go); a null handler changes nothing.
  int32_t enable_indications(Indication_Handler<T>* handler) {
    Resource& resource = GlobalResource();
    std::shared_ptr<Indication_Handler<T>> before(handler);
    if (handler) {
      std::lock_guard<std::mutex> lock(m_mutex);
      before.swap(m_handler);
      resource.m_UpdateObserver.SetIndicationHandler(m_handler);
    }
    before.reset();
    resource.UpdateUnloadPermission();
    return STATUS_OK;
  }

  int32_t disable_indications() {
    Resource& resource = GlobalResource();
    std::shared_ptr<Indication_Handler<T>> before;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      before.swap(m_handler);
      if (before) resource.m_UpdateObserver.SetIndicationHandler(std::shared_ptr<Indication_Handler<T>>{});
    }
    before.reset();
    resource.UpdateUnloadPermission();
    return STATUS_OK;
  }

 private:
  std::mutex m_mutex;  // keeps an enabling and a disabling apart
  std::shared_ptr<Indication_Handler<T>> m_handler;
};

}  // namespace cimple

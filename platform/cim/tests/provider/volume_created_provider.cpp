/*
 * Keeps at most one indication handler in the shared model and switches whether the module may be
 * unloaded. The model owns the handler from enable_indications on. Replacing and deleting it
 * happen under the mutex that create_instance holds while announcing, so a handler is not deleted
 * in the middle of a delivery.
 */
#include "platform/cim/tests/provider/volume_created_provider.h"

#include "platform/cim/framework/cimom.h"
#include "platform/cim/framework/provider_proc.h"
#include "platform/cim/tests/provider/test_model.h"

namespace lvtest {

int32_t LVTEST_VolumeCreated_Provider::proc(const cimple::Registration* r, int32_t op, void* a0,
                                            void* a1, void* a2, void* a3, void* a4, void* a5,
                                            void* a6, void* a7) {
  return cimple::provider_proc<LVTEST_VolumeCreated_Provider>(r, op, a0, a1, a2, a3, a4, a5, a6,
                                                              a7);
}

int32_t LVTEST_VolumeCreated_Provider::enable_indications(
    cimple::Indication_Handler<Class>* handler) {
  Model& m = model();
  std::lock_guard<std::mutex> lock(m.mutex);
  // Enabling again replaces the earlier handler; the first time this deletes null, which does
  // nothing.
  delete m.created_handler;
  m.created_handler = handler;
  cimple::cimom::allow_unload(false);
  return cimple::STATUS_OK;
}

int32_t LVTEST_VolumeCreated_Provider::disable_indications() {
  Model& m = model();
  std::lock_guard<std::mutex> lock(m.mutex);
  delete m.created_handler;
  // announce_created takes a non-null pointer as a live subscriber.
  m.created_handler = nullptr;
  cimple::cimom::allow_unload(true);
  return cimple::STATUS_OK;
}

}  // namespace lvtest

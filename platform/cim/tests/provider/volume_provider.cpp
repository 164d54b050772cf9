/*
 * Reads and changes the volumes of the shared model, holding its mutex for the whole of each such
 * operation. Instances cross the boundary as clones: a created volume is copied into the map, and
 * Resize returns a copy of the changed one. A successful create also announces the new volume to
 * the subscriber.
 */
#include "platform/cim/tests/provider/volume_provider.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/cim/framework/provider_proc.h"
#include "platform/cim/tests/provider/test_model.h"

namespace lvtest {
namespace {

// Tests of the server's stop hold a call in the provider: with LVTEST_HOLD_FIFO naming a FIFO,
// the call waits until the test has opened it for writing and then writes to it or closes it.
void hold_while_the_test_says() {
  const char* fifo = std::getenv("LVTEST_HOLD_FIFO");
  if (!fifo) return;
  int fd = ::open(fifo, O_RDONLY);
  if (fd < 0) return;
  char byte;
  // Returns on a byte or on end of file when the writer closes. Either one ends the hold, so the
  // result is not examined.
  ssize_t ignored = ::read(fd, &byte, 1);
  (void)ignored;
  ::close(fd);
}

}  // namespace

int32_t LVTEST_Volume_Provider::proc(const cimple::Registration* r, int32_t op, void* a0, void* a1,
                                     void* a2, void* a3, void* a4, void* a5, void* a6, void* a7) {
  return cimple::provider_proc<LVTEST_Volume_Provider>(r, op, a0, a1, a2, a3, a4, a5, a6, a7);
}

int32_t LVTEST_Volume_Provider::get_instance(const Class*, Class*&) {
  return cimple::GET_INSTANCE_UNSUPPORTED;
}

int32_t LVTEST_Volume_Provider::enum_instances(const Class* model_keys,
                                               cimple::Enum_Instances_Handler<Class>* handler) {
  Model& m = model();
  std::lock_guard<std::mutex> lock(m.mutex);
  return m.volumes.enum_instances(model_keys, handler);
}

int32_t LVTEST_Volume_Provider::create_instance(Class* instance) {
  Model& m = model();
  std::lock_guard<std::mutex> lock(m.mutex);
  // The map keeps the pointer it is given, so it gets a copy of its own. When the insert is
  // refused, that copy still belongs to this method and must be destroyed.
  Class* copy = cimple::clone(instance);
  if (m.volumes.insert(copy) < 0) {
    cimple::destroy(copy);
    return cimple::CREATE_INSTANCE_DUPLICATE;
  }
  // Comes after the insert, so that a refused duplicate is not announced, and under the lock, as
  // announce_created needs.
  announce_created(m, copy);
  return cimple::STATUS_OK;
}

int32_t LVTEST_Volume_Provider::delete_instance(const Class* instance) {
  Model& m = model();
  std::lock_guard<std::mutex> lock(m.mutex);
  ptrdiff_t position = m.volumes.find(instance);
  if (position < 0) return cimple::DELETE_INSTANCE_NOT_FOUND;
  m.volumes.remove(static_cast<size_t>(position));
  return cimple::STATUS_OK;
}

int32_t LVTEST_Volume_Provider::modify_instance(const Class* model_keys, const Class* instance) {
  Model& m = model();
  std::lock_guard<std::mutex> lock(m.mutex);
  Class* volume = m.volumes.lookup(model_keys);
  if (!volume) return cimple::MODIFY_INSTANCE_NOT_FOUND;
  // Label is the one property that can change; others in the request are ignored without an error.
  // A null Label means no change, so this operation cannot clear it.
  if (!instance->Label.null) volume->Label = instance->Label;
  return cimple::STATUS_OK;
}

int32_t LVTEST_Volume_Provider::RequestStateChange(const Class*, const cimple::Property<uint16_t>&,
                                                   const cimple::Property<cimple::Datetime>&,
                                                   cimple::Property<uint32_t>&) {
  return cimple::INVOKE_METHOD_UNSUPPORTED;
}

int32_t LVTEST_Volume_Provider::Resize(const Class* self, const cimple::Property<uint64_t>& NewSize,
                                       const cimple::Property<cimple::Array<cimple::String>>&,
                                       const cimple::LVTEST_System* Host,
                                       cimple::LVTEST_Volume*& Resized,
                                       cimple::Property<uint64_t>& BlocksAdded,
                                       cimple::Property<cimple::String>& Note,
                                       cimple::Property<uint32_t>& return_value) {
  // Waits before taking the mutex; otherwise a held Resize would block the other operations on the
  // model.
  if (!Note.null && Note.value.str() == "hold") hold_while_the_test_says();
  Model& m = model();
  std::lock_guard<std::mutex> lock(m.mutex);
  Class* volume = self ? m.volumes.lookup(self) : nullptr;
  // The checks run in a fixed order and the first failure decides: an unknown volume gives 2 even
  // when Host is wrong too.
  if (!volume) {
    return_value.set(2);
    return cimple::INVOKE_METHOD_FAILED;
  }
  if (Host && !cimple::key_eq(Host, m.system)) {
    return_value.set(3);
    return cimple::INVOKE_METHOD_FAILED;
  }
  // Also keeps the unsigned subtraction below from wrapping. An equal size passes and adds 0
  // blocks.
  if (NewSize.null || NewSize.value < volume->NumberOfBlocks.value) {
    return_value.set(1);
    return cimple::INVOKE_METHOD_FAILED;
  }
  // Must precede the update: growing vol-1 from 1000 to 1500 gives 500 here, but would give 0
  // afterwards.
  BlocksAdded.set(NewSize.value - volume->NumberOfBlocks.value);
  volume->NumberOfBlocks.set(NewSize.value);
  Resized = cimple::clone(volume);
  if (!Note.null) Note.set(cimple::String(Note.value.str() + " (resized)"));
  return_value.set(0);
  return cimple::STATUS_OK;
}

}  // namespace lvtest

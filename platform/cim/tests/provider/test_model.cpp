/*
 * Builds the shared model on first use and holds the helpers that several providers need: a
 * reference to the system and the delivery of creation indications. The helpers take no lock, so
 * their callers must already hold the model's mutex.
 */
#include "platform/cim/tests/provider/test_model.h"

namespace lvtest {
namespace {

using cimple::LVTEST_System;
using cimple::LVTEST_Volume;

LVTEST_Volume* make_volume(const char* id, uint64_t blocks, const char* label) {
  LVTEST_Volume* v = LVTEST_Volume::create(true);
  v->SystemCreationClassName.set("LVTEST_System");
  // The same text as the system's Name in model(), which ties the volume to that system.
  v->SystemName.set("lab-1");
  v->CreationClassName.set("LVTEST_Volume");
  v->DeviceID.set(id);
  v->ElementName.set(label);
  v->BlockSize.set(512);
  v->NumberOfBlocks.set(blocks);
  v->Label.set(label);
  return v;
}

}  // namespace

Model& model() {
  // A function-local static is initialised once even when threads arrive together, so building
  // needs no mutex. Only the pointer is static, so no Model destructor runs at exit.
  static Model* instance = [] {
    auto* m = new Model;
    m->system = LVTEST_System::create(true);
    m->system->Name.set("lab-1");
    m->system->CreationClassName.set("LVTEST_System");
    m->system->ElementName.set("Test system");
    m->volumes.insert(make_volume("vol-1", 1000, "first"));
    m->volumes.insert(make_volume("vol-2", 2000, "second"));
    return m;
  }();
  return *instance;
}

LVTEST_System* system_reference(const Model& m) {
  LVTEST_System* ref = LVTEST_System::create(false);
  ref->Name = m.system->Name;
  ref->CreationClassName = m.system->CreationClassName;
  return ref;
}

void announce_created(Model& m, const LVTEST_Volume* volume) {
  if (!m.created_handler) return;
  auto* indication = cimple::LVTEST_VolumeCreated::create(false);
  indication->IndicationTime.set(cimple::Datetime::now());
  indication->SourceInstance = cimple::clone(volume);
  // For the volume vol-3 the text is LVTEST_Volume.DeviceID="vol-3".
  indication->SourceInstanceModelPath.set(std::string("LVTEST_Volume.DeviceID=\"") +
                                          volume->DeviceID.value.c_str() + "\"");
  m.created_handler->handle(indication);
}

}  // namespace lvtest

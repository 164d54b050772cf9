#pragma once

// The in-memory model the test providers share: one system, its volumes, and the subscriber
// of the volume-created indication. Every member is used under `mutex`.

#include <mutex>

#include "platform/cim/framework/handlers.h"
#include "platform/cim/framework/instance_map.h"
#include "platform/cim/tests/schema/LVTEST_System.h"
#include "platform/cim/tests/schema/LVTEST_Volume.h"
#include "platform/cim/tests/schema/LVTEST_VolumeCreated.h"

namespace lvtest {

struct Model {
  std::mutex mutex;
  cimple::LVTEST_System* system = nullptr;
  cimple::Instance_Map<cimple::LVTEST_Volume> volumes;
  cimple::Indication_Handler<cimple::LVTEST_VolumeCreated>* created_handler = nullptr;
};

// The module's model, made on first use with the system "lab-1" and the volumes "vol-1"
// (1000 blocks) and "vol-2" (2000 blocks).
Model& model();

// A copy of the model's system as a reference value (keys only).
cimple::LVTEST_System* system_reference(const Model& m);

// Hands a creation indication for `volume` to the subscriber, if there is one.
void announce_created(Model& m, const cimple::LVTEST_Volume* volume);

}  // namespace lvtest

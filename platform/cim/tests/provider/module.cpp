// The test module's registrations and its two exports.

#include "platform/cim/framework/module_entry.h"
#include "platform/cim/tests/provider/system_provider.h"
#include "platform/cim/tests/provider/system_volume_provider.h"
#include "platform/cim/tests/provider/volume_created_provider.h"
#include "platform/cim/tests/provider/volume_provider.h"

namespace lvtest {
namespace {

constexpr const char* kModule = "LvtestProvider_Module";

// Has to stand above the registrations that are given it. It is null before any constructor runs,
// and objects of one source file are constructed in the order they are declared.
cimple::Registration* g_registrations = nullptr;

// Ties a provider's name to its proc function and the static description of its class. A new
// provider needs an object like this one.
cimple::Registration g_system(kModule, "LVTEST_System_Provider", LVTEST_System_Provider::proc,
                              &cimple::LVTEST_System::static_meta_class, g_registrations);
cimple::Registration g_volume(kModule, "LVTEST_Volume_Provider", LVTEST_Volume_Provider::proc,
                              &cimple::LVTEST_Volume::static_meta_class, g_registrations);
cimple::Registration g_system_volume(kModule, "LVTEST_SystemVolume_Provider",
                                     LVTEST_SystemVolume_Provider::proc,
                                     &cimple::LVTEST_SystemVolume::static_meta_class,
                                     g_registrations);
cimple::Registration g_volume_created(kModule, "LVTEST_VolumeCreated_Provider",
                                      LVTEST_VolumeCreated_Provider::proc,
                                      &cimple::LVTEST_VolumeCreated::static_meta_class,
                                      g_registrations);

}  // namespace
}  // namespace lvtest

// C linkage keeps the exported name unmangled, so it can be looked up by that name. The provider
// is chosen by its registered name.
extern "C" void* PegasusCreateProvider(const char* provider_name) {
  return cimple::pegasus_provider(lvtest::g_registrations, provider_name);
}

// Hands out the same registrations without choosing one.
extern "C" cimple::Registration* cimple_module() { return lvtest::g_registrations; }

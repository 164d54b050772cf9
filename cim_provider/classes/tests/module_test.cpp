// LumivaneProvider loaded for real into the test's process (no storage server to reach, no
// start-up pause): its registration list, the schema the list carries (kinds, counts, the added
// features), and what the classes answer from the model's static part, through the adapters
// that PegasusCreateProvider makes.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <set>
#include <string>

#include "build_tree_paths.h"
#include "platform/cim/framework/catalogue.h"
#include "platform/cim/framework/feature_text.h"
#include "platform/cim/framework/instance.h"
#include "platform/cim/framework/meta.h"
#include "platform/cim/framework/provider_adapter.h"
#include "platform/cim/framework/registration.h"
#include "platform/cim/framework/status.h"
#include "platform/os/clock.h"
#include "platform/com/testing/registered_hive.h"
#include "platform/os/dynamic_library.h"
#include "tests/support/file_lines.h"
#include "tests/support/provider_module_home.h"

namespace cimple {
namespace {

// Loads the built provider library into the test's process and checks it through the two functions
// it exports. SetUp calls one for the head of the registration list and builds the catalogue from
// that head and the other, the create function. The tests either walk the list through `next` or
// start from a class name and go through meta() and adapter(). The list, the meta classes and the
// adapters come from the loaded library, so they may be used only until TearDown closes it. Method
// calls are made by call_of, which keeps the meta classes it alters in calls_.
class ProviderModule : public ::testing::Test {
 protected:
  void SetUp() override {
    // Comes before the library is opened, so that the timings are in place when the module's code
    // first runs.
    ASSERT_TRUE(test_support::SetProviderTimings(0, 600'000));
    ASSERT_EQ(library_.Open(LUMIVANE_BINARY_DIR "/lib/LumivaneProvider.so"), 0u)
        << library_.error_text();
    // Both functions are looked up by plain name, which says nothing of their types. The
    // signatures given here must match the module's own, as neither the compiler nor the loader
    // would notice a difference.
    auto module = library_.FunctionNamed<Registration* (*)()>("cimple_module");
    create_ = library_.FunctionNamed<void* (*)(const char*)>("PegasusCreateProvider");
    // A failed ASSERT leaves SetUp at once, so neither pointer is called or handed on while null.
    // GoogleTest then skips the test's body but still runs TearDown.
    ASSERT_NE(module, nullptr);
    ASSERT_NE(create_, nullptr);
    head_ = module();
    catalogue_ = std::make_unique<Module_Catalogue>(head_, create_);
    // Unloaded only once the refresh thread is past its first pass and in its pause: an unload
    // while the thread still sets itself up would wait for a thread that waits for the loader.
    ASSERT_TRUE(test_support::WaitForTextInFile(home_.LogPath(), "Failed to load data from Lumivane service.", 0,
                                                60'000));
  }
  void TearDown() override {
    // The catalogue goes before the library is closed: its adapters were made by the library's
    // create function, and destroying them afterwards would run code that is no longer mapped.
    // After a SetUp that failed early the pointer is still null, which reset accepts.
    catalogue_.reset();
    library_.Close();
  }

  const Meta_Class* meta(const char* name) { return catalogue_->find_class(name); }
  // The name leads to the meta class, that to its registration and the registration to the
  // adapter, so a test reaches the same adapter as one that walks the list.
  Provider_Adapter* adapter(const char* class_name) {
    return catalogue_->adapter(catalogue_->registration_of(meta(class_name)));
  }
  // A call of `method` of `owner` with no parameter set, named as a client wrote `method`.
  Instance* call_of(const char* owner, const char* method) {
    // The lookup has to ignore letter case: the dispatch test asks one class for both
    // "exposepaths" and "ExposePaths" and expects a feature each time.
    const Meta_Feature* feature = find_feature(meta(owner), method);
    EXPECT_NE(feature, nullptr) << owner << "." << method;
    if (!feature) return nullptr;
    // The method's meta class is copied so that the name can be replaced without changing the
    // schema inside the module, which the other lookups read.
    Meta_Class& named = calls_.emplace_back(*feature->method);
    // Only the pointer is stored, so the text must outlive the instance. The tests pass string
    // literals, which do.
    named.name = method;
    // Made without defaults, so no parameter has a value. The instance refers to the copy in
    // calls_, and the caller must hand it to destroy.
    return create(&named, false);
  }

  // Members are constructed in this order and destroyed in reverse, so the registry and the
  // provider's home are there before SetUp opens the library and are still there after TearDown
  // has closed it.
  com::testing::RegisteredHive hive_;  // the registry of the test's own, without LumivaneX
  test_support::ProviderModuleHome home_;
  os::DynamicLibrary library_;
  Registration* head_ = nullptr;
  void* (*create_)(const char*) = nullptr;
  std::unique_ptr<Module_Catalogue> catalogue_;
  // A deque because emplace_back leaves the existing elements where they are. Instances made by
  // earlier calls point at them, and a vector that grew would leave those pointers dangling.
  std::deque<Meta_Class> calls_;
};

TEST_F(ProviderModule, RegistersEveryClassUnderOneModuleName) {
  std::set<std::string> classes;
  int entries = 0;
  for (const Registration* r = head_; r; r = r->next) {
    ++entries;
    const std::string name = r->meta_class->name;
    // Searching backwards from position 0 can match only at the start, so this is a test for the
    // prefix.
    EXPECT_EQ(name.rfind("LUMIVANE_", 0), 0u) << name;
    EXPECT_STREQ(r->module_name, "LumivaneSMISProvider_Module");
    // The provider name is derived from the class name: LUMIVANE_StorageSystem gives
    // LUMIVANE_StorageSystem_Provider, which is also the name the create function is asked for.
    EXPECT_EQ(r->provider_name, name + "_Provider");
    EXPECT_NE(r->proc, nullptr);
    // insert reports false in `second` when the name is already in the set, which is how a class
    // registered twice shows up.
    EXPECT_TRUE(classes.insert(name).second) << name << " is registered twice";
  }
  // The same total as the counts by kind in the schema test below: 56 plain classes, 72
  // associations, 15 aggregations and 4 indications make 147. A class added to the schema changes
  // this number, the one on the next line and the count of its kind.
  EXPECT_EQ(entries, 147);
  EXPECT_EQ(catalogue_->registrations().size(), 147u) << "every registration has an adapter";
  // The registrations at both ends of the schema's order.
  for (const char* name : {"LUMIVANE_StorageSystem", "LUMIVANE_SCSIFCProtocolController",
                           "LUMIVANE_StorageSystemController", "LUMIVANE_InstDeletion"}) {
    EXPECT_EQ(classes.count(name), 1u) << name;
  }
}

TEST_F(ProviderModule, TheAdapterOfAProviderServesItsOwnRegistration) {
  // The create function returns a bare void pointer and the caller owns what it points to. Holding
  // it in a local unique_ptr destroys the adapter at the end of the test, before TearDown closes
  // the library that made it.
  std::unique_ptr<Provider_Adapter> system(
      static_cast<Provider_Adapter*>(create_("LUMIVANE_StorageSystem_Provider")));
  ASSERT_NE(system, nullptr);
  EXPECT_EQ(system->registration(), find_registration(head_, "LUMIVANE_StorageSystem_Provider"));
  EXPECT_EQ(create_("LUMIVANE_NoSuchClass_Provider"), nullptr);
  EXPECT_EQ(create_("LUMIVANE_StorageSystem"), nullptr) << "providers go by provider name";
}

// Sorts every registration into exactly one kind by its flags. Experimental classes are tallied
// only among the plain classes and the associations; aggregations and indications are counted by
// kind alone.
TEST_F(ProviderModule, ClassKindsAndExperimentalClassesAsTheSchemaDeclares) {
  int plain = 0, plain_experimental = 0, associations = 0, association_experimental = 0,
      aggregations = 0, indications = 0;
  for (const Registration* r = head_; r; r = r->next) {
    const uint32_t flags = r->meta_class->flags;
    // Turned into a bool so that it adds 0 or 1 to a tally, whichever bit the flag occupies.
    const bool experimental = flags & FLAG_EXPERIMENTAL;
    if (flags & FLAG_INDICATION) {
      ++indications;
    } else if (flags & FLAG_AGGREGATION) {
      // An aggregation carries the association flag as well, so this branch has to stand before
      // the one for associations. In the other order the 15 aggregations would be counted there,
      // giving 87 associations and no aggregations.
      EXPECT_TRUE(flags & FLAG_ASSOCIATION) << r->meta_class->name;
      ++aggregations;
    } else if (flags & FLAG_ASSOCIATION) {
      ++associations;
      association_experimental += experimental;
    } else {
      ++plain;
      plain_experimental += experimental;
    }
  }
  EXPECT_EQ(plain, 56);
  // The experimental classes are a part of their kind and not an addition to it: these 13 are
  // among the 56, and the 2 below are among the 72.
  EXPECT_EQ(plain_experimental, 13);
  EXPECT_EQ(associations, 72);
  EXPECT_EQ(association_experimental, 2);
  EXPECT_EQ(aggregations, 15);
  EXPECT_EQ(indications, 4);
}

TEST_F(ProviderModule, FeaturesOfTheProviderAndReferencesToStandardClasses) {
  // `origin` is the class the feature is attributed to, which for an inherited one is not the
  // class it is looked up in: Name is found in LUMIVANE_StorageSystem but comes from
  // CIM_ManagedSystemElement.
  const struct {
    const char* class_name;
    const char* feature;
    const char* origin;
    uint32_t flags;
  } cases[] = {
      {"LUMIVANE_StorageSystem", "TargetAlias", "LUMIVANE_StorageSystem", 0},
      {"LUMIVANE_StorageSystem", "TargetID", "LUMIVANE_StorageSystem", 0},
      {"LUMIVANE_StorageSystem", "LumivaneServiceID", "LUMIVANE_StorageSystem", 0},
      {"LUMIVANE_StorageSystem", "Name", "CIM_ManagedSystemElement", FLAG_KEY},
      {"LUMIVANE_StorageVolume", "DeviceFilename", "LUMIVANE_StorageVolume", 0},
      {"LUMIVANE_RegisteredProfile", "AgentVersion", "LUMIVANE_RegisteredProfile", 0},
      {"LUMIVANE_VolumeSetting", "IntendedUsage", "LUMIVANE_VolumeSetting", FLAG_WRITE},
      {"LUMIVANE_AlertIndication", "TrapID", "LUMIVANE_AlertIndication", FLAG_KEY},
      {"LUMIVANE_AlertIndication", "CreationClassName", "LUMIVANE_AlertIndication", FLAG_KEY},
      {"LUMIVANE_ConcretePool", "RemainingManagedSpace", "CIM_StoragePool", FLAG_REQUIRED},
      {"LUMIVANE_StorageConfigurationService", "CreateReplicationLog",
       "LUMIVANE_StorageConfigurationService", FLAG_EXPERIMENTAL},
  };
  for (const auto& c : cases) {
    const Meta_Feature* f = find_feature(meta(c.class_name), c.feature);
    ASSERT_NE(f, nullptr) << c.class_name << "." << c.feature;
    EXPECT_STREQ(f->origin, c.origin) << c.feature;
    // Only the flags listed in the row must be set; others may be set too. A row with 0 therefore
    // demands nothing here and checks just the feature's presence and origin.
    EXPECT_EQ(f->flags & c.flags, c.flags) << c.class_name << "." << c.feature;
  }
  // Each reference is checked against the class it is declared to point to, which may be a
  // standard CIM class or one of the provider's own, as for LUMIVANE_ProtocolControllerForUnit.
  const struct {
    const char* class_name;
    const char* reference;
    const char* ref_class;
  } references[] = {
      {"LUMIVANE_StorageSystemConformsToProfile", "ManagedElement", "CIM_ComputerSystem"},
      {"LUMIVANE_InteropStorageSystemConformsToProfile", "ManagedElement", "CIM_ComputerSystem"},
      {"LUMIVANE_ProfileSoftwareIdentity", "Dependent", "CIM_RegisteredProfile"},
      {"LUMIVANE_StorageSynchronized", "SystemElement", "CIM_ManagedElement"},
      {"LUMIVANE_StorageSynchronized", "SyncedElement", "CIM_ManagedElement"},
      {"LUMIVANE_ProtocolControllerForUnit", "Antecedent", "LUMIVANE_iSCSINode"},
  };
  for (const auto& r : references) {
    const Meta_Feature* f = find_feature(meta(r.class_name), r.reference);
    ASSERT_NE(f, nullptr) << r.class_name << "." << r.reference;
    EXPECT_EQ(f->kind, Feature_Kind::REFERENCE);
    EXPECT_TRUE(f->flags & FLAG_KEY) << r.class_name << "." << r.reference;
    EXPECT_STREQ(f->ref_class->name, r.ref_class) << r.class_name << "." << r.reference;
  }
}

// The class defaults that instances made "with defaults" carry, and a property that has none.
TEST_F(ProviderModule, InstancesCreatedWithDefaultsCarryTheClassDefaults) {
  const struct {
    const char* class_name;
    const char* property;
    const char* value;  // "" for no default
  } cases[] = {
      {"LUMIVANE_StorageConfigurationService", "EnabledState", "5"},
      {"LUMIVANE_StorageConfigurationService", "RequestedState", "12"},
      {"LUMIVANE_StorageConfigurationService", "EnabledDefault", "2"},
      {"LUMIVANE_EthernetPort", "TransitioningToState", "12"},
      {"LUMIVANE_StorageConfigurationCapabilities", "ThinProvisionedClientSettableReserve",
       "FALSE"},
      {"LUMIVANE_StorageConfigurationCapabilities", "ThinProvisionedDefaultReserve", "0"},
      {"LUMIVANE_iSCSIConfigurationCapabilities", "IdentifierSelectionSupported", "FALSE"},
      {"LUMIVANE_MaskingCapabilities", "ClientSelectableDeviceNumbers", "FALSE"},
      {"LUMIVANE_MaskingCapabilities", "UniqueUnitNumbersPerPort", "TRUE"},
      {"LUMIVANE_MaskingCapabilities", "PrivilegeDeniedSupported", "FALSE"},
      {"LUMIVANE_MaskingCapabilities", "ProtocolControllerRequiresAuthorizedIdentity", "FALSE"},
      {"LUMIVANE_MaskingCapabilities", "CreateProtocolControllerSupported", "FALSE"},
      {"LUMIVANE_MaskingCapabilities", "SPCSupportsDefaultViews", "FALSE"},
      {"LUMIVANE_MaskingCapabilities", "ExposePathsSupported", ""},
      {"LUMIVANE_StorageSystemClientSettingData", "IsMinimum", "0"},
      {"LUMIVANE_StorageSystemClientSettingData", "IsMaximum", "0"},
      {"LUMIVANE_StorageSystemClientSettingData", "IsPending", "0"},
      {"LUMIVANE_SMIAgentSoftware", "IsLargeBuildNumber", "FALSE"},
      {"LUMIVANE_SoftwareIdentity", "IsEntity", "FALSE"},
      {"LUMIVANE_PhysicalPackage", "RemovalConditions", "2"},
      {"LUMIVANE_DiskPrimordialPool", "Primordial", "TRUE"},
      {"LUMIVANE_DiskPrimordialPool", "ConsumedResourceUnits", "count"},
      {"LUMIVANE_ConcretePool", "Primordial", "FALSE"},
      {"LUMIVANE_PrimordialPoolCapabilities", "NoSinglePointOfFailureDefault", "FALSE"},
      {"LUMIVANE_PrimordialPoolCapabilities", "DataRedundancyDefault", "1"},
      {"LUMIVANE_PrimordialPoolCapabilities", "PackageRedundancyMax", "0"},
      {"LUMIVANE_PrimordialPoolCapabilities", "DeltaReservationMin", "0"},
      {"LUMIVANE_ConcretePoolStorageCapabilities", "DataRedundancyMax", "1"},
      {"LUMIVANE_DiskPrimordialPoolSetting", "UseReplicationBuffer", "0"},
      {"LUMIVANE_ConcretePoolSetting", "InitialSynchronization", "0"},
      {"LUMIVANE_ConcretePoolSetting", "SpaceLimit", "0"},
      {"LUMIVANE_ConcretePoolSetting", "ThinProvisionedInitialReserve", "0"},
      {"LUMIVANE_StorageSynchronized", "RequestedCopyState", "15"},
      {"LUMIVANE_StorageSynchronized", "CopyPriority", "0"},
      {"LUMIVANE_VolumeSetting", "IntendedUsage", "0"},
      {"LUMIVANE_StorageVolume", "DeviceName", ""},
  };
  for (const auto& c : cases) {
    // Two instances of one class, one made with the defaults and one without, show that a value
    // comes from the defaults and not from creation itself. The deleter is destroy, so both are
    // released even when an ASSERT leaves the test early.
    std::unique_ptr<Instance, void (*)(Instance*)> with(create(meta(c.class_name), true), destroy);
    std::unique_ptr<Instance, void (*)(Instance*)> bare(create(meta(c.class_name), false), destroy);
    const Meta_Feature* f = find_feature(with->meta_class, c.property);
    ASSERT_NE(f, nullptr) << c.class_name << "." << c.property;
    std::vector<std::string> texts;
    EXPECT_FALSE(value_texts(bare.get(), f, &texts))
        << "bare: " << c.class_name << "." << c.property;
    // value_texts answers whether the property has a value. It must say no for the bare instance
    // in every row, and here no only for the rows whose value is "".
    const bool has_default = value_texts(with.get(), f, &texts);
    EXPECT_EQ(has_default, *c.value != '\0') << c.class_name << "." << c.property;
    if (has_default) {
      // Compared as a list of exactly one text. Booleans appear as TRUE or FALSE and numbers in
      // decimal, so a row must spell its value that way.
      EXPECT_EQ(texts, std::vector<std::string>{c.value}) << c.class_name << "." << c.property;
    }
  }
}

// The module takes the time from the process's one operating-system layer, which it links
// instead of a copy of its own, so a clock override of the program is the module's clock too.
TEST_F(ProviderModule, ReadsTheClockOfTheProcess) {
  // With RTLD_NOLOAD dlopen gives a handle only to a library that is already loaded and never maps
  // it anew, so this is the very module that SetUp opened. The handle adds a reference, which the
  // dlclose below gives back; the fixture's own handle keeps the module mapped, and the function
  // found stays callable.
  void* module = dlopen(LUMIVANE_BINARY_DIR "/lib/LumivaneProvider.so", RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(module, nullptr) << dlerror();
  // Looked up among the module and the libraries it depends on.
  auto module_now = reinterpret_cast<os::UtcTime (*)()>(dlsym(module, "_ZN2os6UtcNowEv"));
  dlclose(module);
  ASSERT_NE(module_now, nullptr) << "the module reaches the layer's clock";
  // The same address means the same function and so the same clock state behind it. A copy linked
  // into the module would have an address of its own and would not see the override.
  EXPECT_EQ(module_now, &os::UtcNow);
  os::ManualClock clock;
  // Declared after the clock it refers to, so it is destroyed before that clock.
  os::ScopedClockOverride override_clock(clock);
  EXPECT_EQ(module_now(), clock.UtcNow());
  // The second comparison shows that the module reads the clock at each call: a time remembered
  // from the first call would now be 1500 behind.
  clock.Advance(1500);
  EXPECT_EQ(module_now(), clock.UtcNow());
}

// Without a server only the static part of the model is there: the registered profiles and
// their associations and the single instances; every other class enumerates nothing.
TEST_F(ProviderModule, ClassesAnswerFromTheStaticPartOfTheModel) {
  // Only classes that have instances without a server are listed. Every other registered class
  // falls back to an expected count of 0.
  const struct {
    const char* class_name;
    size_t count;
  } counts[] = {
      {"LUMIVANE_RegisteredProfile", 2},       {"LUMIVANE_RegisteredSubProfile", 16},
      {"LUMIVANE_SubProfileRequiresProfile", 17}, {"LUMIVANE_ProfileSoftwareIdentity", 18},
      {"LUMIVANE_SMIAgentSoftware", 1},        {"LUMIVANE_SoftwareIdentity", 1},
      {"LUMIVANE_PhysicalPackage", 1},         {"LUMIVANE_Product", 1},
      {"LUMIVANE_ProductPhysicalComponent", 1},
  };
  size_t with_instances = 0;
  for (const Registration* r = head_; r; r = r->next) {
    // Operation 13 is listed among the operations but defined by nobody.
    for (int32_t operation : {int32_t{OPERATION_RESERVED_13}, int32_t{17}, int32_t{-5}}) {
      // The registration's function is called directly with every other argument null, so an
      // unknown operation must be turned down before any of them is used. This runs for indication
      // classes too, which the line after the loop leaves out of the rest.
      EXPECT_EQ(r->proc(r, operation, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                        nullptr, nullptr),
                STATUS_NOT_SERVED)
          << r->meta_class->name << " operation " << operation;
    }
    if (r->meta_class->flags & FLAG_INDICATION) continue;
    size_t expected = 0;
    for (const auto& c : counts) {
      // One side is made a std::string because both names are character pointers, and comparing
      // those would compare addresses.
      if (r->meta_class->name == std::string(c.class_name)) expected = c.count;
    }
    with_instances += expected > 0;
    Provider_Adapter* a = catalogue_->adapter(r);
    std::vector<Instance*> instances;
    // No property is set, so the keys are null. The same model serves for the enumeration and for
    // the get.
    std::unique_ptr<Instance, void (*)(Instance*)> model(create(r->meta_class, false), destroy);
    // A class without instances must also answer OK: an empty enumeration is no failure.
    EXPECT_EQ(a->enum_instances(model.get(), &instances), STATUS_OK) << r->meta_class->name;
    EXPECT_EQ(instances.size(), expected) << r->meta_class->name;
    // The instances handed over belong to the caller, as does the one that get_instance finds
    // below.
    for (Instance* i : instances) destroy(i);
    Instance* found = nullptr;
    const int32_t status = a->get_instance(model.get(), &found);
    if (found) destroy(found);
    // A single instance answers any keys, a null model's too; a map has nothing of null keys.
    const bool single = expected == 1;
    // LUMIVANE_Product, with a count of 1, is found despite the null keys.
    // LUMIVANE_RegisteredProfile has 2 instances but is looked up by key, so it answers not found
    // just like a class that has none.
    EXPECT_EQ(status, single ? STATUS_OK : GET_INSTANCE_NOT_FOUND) << r->meta_class->name;
  }
  // Guards the table itself: each of its 9 rows must have matched a registered class. A misspelt
  // name would otherwise go unnoticed, as its row would simply never be used.
  EXPECT_EQ(with_instances, std::size(counts));
  Instance* state = call_of("LUMIVANE_StorageSystem", "RequestStateChange");
  EXPECT_EQ(adapter("LUMIVANE_StorageSystem")->invoke_method(nullptr, state),
            INVOKE_METHOD_UNSUPPORTED);
  destroy(state);
  // Writing is refused both for a class that is empty here and for one that has instances, so the
  // refusal does not depend on what the model holds.
  for (const char* name : {"LUMIVANE_StorageSystem", "LUMIVANE_RegisteredProfile"}) {
    std::unique_ptr<Instance, void (*)(Instance*)> written(create(meta(name), false), destroy);
    EXPECT_EQ(adapter(name)->create_instance(written.get()), CREATE_INSTANCE_UNSUPPORTED) << name;
    EXPECT_EQ(adapter(name)->modify_instance(written.get(), written.get()), MODIFY_INSTANCE_UNSUPPORTED) << name;
    EXPECT_EQ(adapter(name)->delete_instance(written.get()), DELETE_INSTANCE_UNSUPPORTED) << name;
  }
}

// Method calls reach the provider by name, letter case ignored, among the class's own methods.
TEST_F(ProviderModule, MethodCallsAreDispatchedByTheClassesOwnMethodNames) {
  // Three outcomes are told apart. STATUS_OK means the provider took the call, and how it went is
  // in the method's return value. INVOKE_METHOD_UNSUPPORTED means the class has the method but
  // does not carry it out. STATUS_NOT_SERVED means the class asked has no such method, as when
  // LUMIVANE_StorageVolume is sent ExposePaths.
  const struct {
    const char* class_name;
    const char* owner;  // the class whose method the call is
    const char* method;
    int32_t status;
  } cases[] = {
      // Served, whatever the letter case (an empty request is refused at once, by return value).
      {"LUMIVANE_ControllerConfigurationService", "LUMIVANE_ControllerConfigurationService",
       "exposepaths", STATUS_OK},
      {"LUMIVANE_ControllerConfigurationService", "LUMIVANE_ControllerConfigurationService",
       "attachdevice", INVOKE_METHOD_UNSUPPORTED},
      {"LUMIVANE_ControllerConfigurationService", "LUMIVANE_ControllerConfigurationService",
       "HIDEDEFAULTLUS", INVOKE_METHOD_UNSUPPORTED},
      {"LUMIVANE_StorageConfigurationService", "LUMIVANE_StorageConfigurationService",
       "CreateReplicationLog", INVOKE_METHOD_UNSUPPORTED},
      // A pool the model lacks is told by the return value.
      {"LUMIVANE_ConcretePool", "LUMIVANE_ConcretePool", "GetSupportedSizeRange", STATUS_OK},
      {"LUMIVANE_ConcretePool", "LUMIVANE_ConcretePool", "getavailableextents", INVOKE_METHOD_UNSUPPORTED},
      {"LUMIVANE_StorageVolume", "LUMIVANE_ControllerConfigurationService", "ExposePaths",
       STATUS_NOT_SERVED},
      {"LUMIVANE_HostedConcretePool", "LUMIVANE_ControllerConfigurationService", "ExposePaths",
       STATUS_NOT_SERVED},
      {"LUMIVANE_HostedConcretePool", "LUMIVANE_StorageSystem", "RequestStateChange",
       STATUS_NOT_SERVED},
      {"LUMIVANE_InstCreation", "LUMIVANE_StorageSystem", "RequestStateChange",
       STATUS_NOT_SERVED},
  };
  for (const auto& c : cases) {
    Instance* call = call_of(c.owner, c.method);
    // Ends the test before a null call could reach invoke_method or destroy.
    ASSERT_NE(call, nullptr);
    // The adapter is that of class_name while the call was built from owner, so the rows where the
    // two differ send a class a method it does not have. The model is null in every row.
    EXPECT_EQ(adapter(c.class_name)->invoke_method(nullptr, call), c.status)
        << c.class_name << " " << c.method;
    destroy(call);
  }
}

}  // namespace
}  // namespace cimple

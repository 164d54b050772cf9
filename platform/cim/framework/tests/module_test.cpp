// The test provider module loaded for real: its exports, the registrations, the generic
// dispatch of the framework (get_instance answered from the enumeration, method calls with typed
// parameters, statuses of unsupported operations), associations derived from enumerations,
// indications handed to an in-process receiver and the unload permission.

#include <gtest/gtest.h>

#include <memory>

#include "build_tree_paths.h"
#include "platform/cim/framework/catalogue.h"
#include "platform/cim/framework/feature_text.h"
#include "platform/cim/framework/module_entry.h"
#include "platform/cim/framework/provider_adapter.h"
#include "platform/cim/framework/registration.h"
#include "platform/cim/framework/status.h"
#include "platform/os/dynamic_library.h"

namespace cimple {
namespace {

class ModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(library_.Open(LUMIVANE_BINARY_DIR "/lib/platform_cim_tests_provider.so"), 0u)
        << library_.error_text();
    auto module = library_.FunctionNamed<Registration* (*)()>("cimple_module");
    auto create = library_.FunctionNamed<void* (*)(const char*)>("PegasusCreateProvider");
    ASSERT_NE(module, nullptr);
    ASSERT_NE(create, nullptr);
    head_ = module();
    catalogue_ = std::make_unique<Module_Catalogue>(head_, create);
  }
  void TearDown() override { catalogue_.reset(); }

  const Meta_Class* meta(const char* name) { return catalogue_->find_class(name); }
  Provider_Adapter* adapter(const char* class_name) {
    return catalogue_->adapter(catalogue_->registration_of(meta(class_name)));
  }
  Instance* instance_with(const char* class_name,
                          std::initializer_list<std::pair<const char*, const char*>> values) {
    Instance* i = create(meta(class_name), false);
    for (auto& [name, text] : values) {
      std::string error;
      EXPECT_TRUE(set_value_from_texts(i, find_feature(i->meta_class, name), {text}, &error))
          << error;
    }
    return i;
  }
  Instance* volume_path(const char* id) {
    return instance_with("LVTEST_Volume", {{"SystemCreationClassName", "LVTEST_System"},
                                           {"SystemName", "lab-1"},
                                           {"CreationClassName", "LVTEST_Volume"},
                                           {"DeviceID", id}});
  }
  Instance* system_path() {
    return instance_with("LVTEST_System", {{"Name", "lab-1"}, {"CreationClassName", "LVTEST_System"}});
  }
  static std::string text(const Instance* i, const char* feature) {
    std::vector<std::string> texts;
    if (!value_texts(i, find_feature(i->meta_class, feature), &texts)) return "<null>";
    return texts.empty() ? "" : texts[0];
  }

  os::DynamicLibrary library_;
  Registration* head_ = nullptr;
  std::unique_ptr<Module_Catalogue> catalogue_;
};

TEST_F(ModuleTest, RegistrationsAndClassesAreKnown) {
  std::vector<std::string> providers;
  for (const Registration* r : catalogue_->registrations()) {
    providers.push_back(r->provider_name);
    EXPECT_STREQ(r->module_name, "LvtestProvider_Module");
  }
  std::sort(providers.begin(), providers.end());
  EXPECT_EQ(providers, (std::vector<std::string>{"LVTEST_SystemVolume_Provider", "LVTEST_System_Provider",
                                                 "LVTEST_VolumeCreated_Provider", "LVTEST_Volume_Provider"}));
  for (const char* name : {"CIM_ManagedElement", "CIM_ComputerSystem", "CIM_SystemDevice", "LVTEST_Volume",
                           "cim_instcreation"}) {
    EXPECT_NE(meta(name), nullptr) << name;
  }
  auto create = library_.FunctionNamed<void* (*)(const char*)>("PegasusCreateProvider");
  EXPECT_EQ(create("No_Such_Provider"), nullptr);
}

TEST_F(ModuleTest, GetInstanceNotServedIsAnsweredFromTheEnumeration) {
  Instance* path = volume_path("vol-2");
  Instance* found = nullptr;
  EXPECT_EQ(adapter("LVTEST_Volume")->get_instance(path, &found), STATUS_OK);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(text(found, "NumberOfBlocks"), "2000");
  EXPECT_EQ(text(found, "Label"), "second");
  destroy(found);
  destroy(path);

  path = volume_path("vol-9");
  EXPECT_EQ(adapter("LVTEST_Volume")->get_instance(path, &found), GET_INSTANCE_NOT_FOUND);
  EXPECT_EQ(found, nullptr);
  destroy(path);
}

TEST_F(ModuleTest, StatusesOfOperationsAKindDoesNotHave) {
  const Registration* volume = catalogue_->registration_of(meta("LVTEST_Volume"));
  const Registration* indication = catalogue_->registration_of(meta("LVTEST_VolumeCreated"));
  void* provider = nullptr;
  ASSERT_EQ(volume->proc(volume, OPERATION_CREATE_PROVIDER, &provider, 0, 0, 0, 0, 0, 0, 0), STATUS_OK);
  struct Case {
    const Registration* registration;
    int32_t operation;
    int32_t status;
  } cases[] = {
      {volume, OPERATION_RESERVED_13, STATUS_NOT_SERVED},
      {volume, OPERATION_ENUM_REFERENCES, STATUS_NOT_SERVED},  // not an association
      {volume, OPERATION_ENABLE_INDICATIONS, STATUS_NOT_SERVED},
      {volume, 99, STATUS_NOT_SERVED},
      {indication, OPERATION_GET_INSTANCE, STATUS_NOT_SERVED},
      {indication, OPERATION_RESERVED_13, STATUS_NOT_SERVED},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.registration->proc(c.registration, c.operation, provider, 0, 0, 0, 0, 0, 0, 0), c.status)
        << c.registration->provider_name << " operation " << c.operation;
  }
  volume->proc(volume, OPERATION_DESTROY_PROVIDER, provider, 0, 0, 0, 0, 0, 0, 0);

  Instance* system = system_path();
  EXPECT_EQ(adapter("LVTEST_System")->create_instance(system), CREATE_INSTANCE_UNSUPPORTED);
  EXPECT_EQ(adapter("LVTEST_System")->delete_instance(system), DELETE_INSTANCE_UNSUPPORTED);
  EXPECT_EQ(adapter("LVTEST_System")->modify_instance(system, system), MODIFY_INSTANCE_UNSUPPORTED);
  std::vector<Instance*> none;
  EXPECT_EQ(adapter("LVTEST_SystemVolume")->associators(system, "", "", "", false, &none),
            ENUM_ASSOCIATORS_UNSUPPORTED);
  EXPECT_EQ(adapter("LVTEST_SystemVolume")->associators(system, "", "", "", true, &none),
            ENUM_ASSOCIATOR_NAMES_UNSUPPORTED);
  EXPECT_TRUE(none.empty());
  destroy(system);
}

TEST_F(ModuleTest, MethodCallsReachTheProviderWithTypedParameters) {
  const Meta_Class* call_class = find_feature(meta("LVTEST_Volume"), "Resize")->method;
  struct Case {
    const char* device;
    const char* new_size;
    const char* host;
    int32_t status;
    const char* return_value;
    const char* blocks_added;
  } cases[] = {
      {"vol-1", "1500", "lab-1", STATUS_OK, "0", "500"},
      {"vol-1", "1400", "lab-1", INVOKE_METHOD_FAILED, "1", "<null>"},
      {"vol-1", "2000", "elsewhere", INVOKE_METHOD_FAILED, "3", "<null>"},
      {"vol-7", "2000", "lab-1", INVOKE_METHOD_FAILED, "2", "<null>"},
  };
  for (const Case& c : cases) {
    Instance* self = volume_path(c.device);
    Instance* call = create(call_class, false);
    std::string error;
    ASSERT_TRUE(set_value_from_texts(call, find_feature(call_class, "NewSize"), {c.new_size}, &error));
    ASSERT_TRUE(set_value_from_texts(call, find_feature(call_class, "Note"), {"why"}, &error));
    Instance* host = instance_with("LVTEST_System", {{"Name", c.host}, {"CreationClassName", "LVTEST_System"}});
    set_instance(call, find_feature(call_class, "Host"), host);
    EXPECT_EQ(adapter("LVTEST_Volume")->invoke_method(self, call), c.status) << c.new_size;
    EXPECT_EQ(text(call, "return_value"), c.return_value) << c.new_size;
    EXPECT_EQ(text(call, "BlocksAdded"), c.blocks_added) << c.new_size;
    if (c.status == STATUS_OK) {
      EXPECT_EQ(text(call, "Note"), "why (resized)");
      Instance* resized = instance_of(call, find_feature(call_class, "Resized"));
      ASSERT_NE(resized, nullptr);
      EXPECT_EQ(text(resized, "NumberOfBlocks"), "1500");
    }
    destroy(call);
    destroy(self);
  }
}

TEST_F(ModuleTest, ReferenceArraysGoInAndEmbeddedInstancesComeOut) {
  const Meta_Class* call_class = find_feature(meta("LVTEST_System"), "Gather")->method;
  Instance* call = create(call_class, false);
  auto& volumes = instance_array_of(call, find_feature(call_class, "Volumes"));
  volumes.value.append(volume_path("vol-2"));
  volumes.value.append(volume_path("vol-8"));
  volumes.null = 0;
  Instance* self = system_path();
  EXPECT_EQ(adapter("LVTEST_System")->invoke_method(self, call), STATUS_OK);
  const auto& copies = instance_array_of(call, find_feature(call_class, "Copies"));
  ASSERT_EQ(copies.value.size(), 1u) << "a volume the model does not know is left out";
  EXPECT_EQ(text(copies.value[0], "Label"), "second");
  Instance* first = instance_of(call, find_feature(call_class, "First"));
  ASSERT_NE(first, nullptr);
  EXPECT_NE(first, copies.value[0]);
  EXPECT_EQ(find_feature(call_class, "First")->kind, Feature_Kind::EMBEDDED);
  EXPECT_EQ(find_feature(call_class, "Copies")->ref_class, meta("LVTEST_Volume"));
  destroy(call);
  destroy(self);
}

TEST_F(ModuleTest, MethodNamesMatchWithoutLetterCaseAndUnknownOnesAreNotServed) {
  Instance* self = volume_path("vol-2");
  const Meta_Class* volume = meta("LVTEST_Volume");
  // A call class whose name is the method's: the generated dispatch compares names.
  Instance* state = create(find_feature(volume, "REQUESTSTATECHANGE")->method, false);
  EXPECT_EQ(adapter("LVTEST_Volume")->invoke_method(self, state), INVOKE_METHOD_UNSUPPORTED);
  Instance* foreign = create(meta("LVTEST_System"), false);  // no method has this name
  EXPECT_EQ(adapter("LVTEST_Volume")->invoke_method(self, foreign), STATUS_NOT_SERVED);
  destroy(foreign);
  destroy(state);
  destroy(self);
}

TEST_F(ModuleTest, ReferencesAndAssociatorsAreDerivedFromTheAssociation) {
  std::vector<const Registration*> all = catalogue_->registrations();
  struct Case {
    const char* role;
    const char* result_class;
    size_t references;
  } cases[] = {
      {"", "", 2},
      {"GroupComponent", "", 2},
      {"PartComponent", "", 0},
      {"", "CIM_SystemDevice", 2},
      {"", "LVTEST_System", 0},
  };
  Instance* system = system_path();
  for (const Case& c : cases) {
    std::vector<Instance*> refs;
    EXPECT_EQ(catalogue_->references(system, c.result_class, c.role, all, &refs), STATUS_OK);
    EXPECT_EQ(refs.size(), c.references) << c.role << " " << c.result_class;
    for (Instance* r : refs) destroy(r);
  }

  std::vector<Instance*> ends;
  EXPECT_EQ(catalogue_->associators(system, "", "", "", "", false, all, &ends), STATUS_OK);
  ASSERT_EQ(ends.size(), 2u);
  EXPECT_STREQ(ends[0]->meta_class->name, "LVTEST_Volume");
  EXPECT_EQ(text(ends[0], "Label"), "first") << "associators are full instances from their provider";
  for (Instance* e : ends) destroy(e);
  ends.clear();

  Instance* volume = volume_path("vol-2");
  EXPECT_EQ(catalogue_->associators(volume, "", "CIM_System", "", "GroupComponent", true, all, &ends),
            STATUS_OK);
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(text(ends[0], "Name"), "lab-1");
  EXPECT_EQ(text(ends[0], "ElementName"), "<null>") << "names carry keys only";
  for (Instance* e : ends) destroy(e);
  ends.clear();
  EXPECT_EQ(catalogue_->associators(volume, "", "LVTEST_Volume", "", "", true, all, &ends), STATUS_OK);
  EXPECT_TRUE(ends.empty());
  destroy(volume);
  destroy(system);
}

class Subscriber : public Indication_Receiver {
 public:
  ~Subscriber() override {
    for (Instance* i : received) destroy(i);
  }
  void receive(Instance* instance) override { received.push_back(instance); }
  void subscription_ended() override { ended = true; }
  std::vector<Instance*> received;
  bool ended = false;
};

TEST_F(ModuleTest, IndicationsReachTheSubscriberUntilItIsDisabled) {
  Provider_Adapter* indications = adapter("LVTEST_VolumeCreated");
  Provider_Adapter* volumes = adapter("LVTEST_Volume");
  Subscriber subscriber;
  EXPECT_TRUE(catalogue_->unload_allowed());
  EXPECT_EQ(indications->enable_indications(&subscriber), STATUS_OK);
  EXPECT_FALSE(catalogue_->unload_allowed());

  Instance* fresh = volume_path("vol-new");
  EXPECT_EQ(volumes->create_instance(fresh), STATUS_OK);
  EXPECT_EQ(volumes->create_instance(fresh), CREATE_INSTANCE_DUPLICATE);
  ASSERT_EQ(subscriber.received.size(), 1u);
  Instance* indication = subscriber.received[0];
  EXPECT_STREQ(indication->meta_class->name, "LVTEST_VolumeCreated");
  Instance* source = instance_of(indication, find_feature(indication->meta_class, "SourceInstance"));
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(text(source, "DeviceID"), "vol-new");

  EXPECT_EQ(indications->disable_indications(), STATUS_OK);
  EXPECT_TRUE(subscriber.ended);
  EXPECT_TRUE(catalogue_->unload_allowed());
  EXPECT_EQ(volumes->delete_instance(fresh), STATUS_OK);
  EXPECT_EQ(volumes->delete_instance(fresh), DELETE_INSTANCE_NOT_FOUND);
  EXPECT_EQ(subscriber.received.size(), 1u);
  destroy(fresh);
}

}  // namespace
}  // namespace cimple

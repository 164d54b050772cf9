// Instances made from generated meta-classes: defaults, deep copies, null states, key
// equality, subclass tests and the generated records themselves.

#include <gtest/gtest.h>

#include "platform/cim/framework/feature_text.h"
#include "platform/cim/framework/instance.h"
#include "platform/cim/framework/text_compare.h"
#include "platform/cim/tests/schema/CIM_ManagedElement.h"
#include "platform/cim/tests/schema/CIM_StorageVolume.h"
#include "platform/cim/tests/schema/CIM_System.h"
#include "platform/cim/tests/schema/LVTEST_System.h"
#include "platform/cim/tests/schema/LVTEST_SystemVolume.h"
#include "platform/cim/tests/schema/LVTEST_Volume.h"
#include "platform/cim/tests/schema/LVTEST_VolumeCreated.h"

namespace cimple {
namespace {

std::string text_of(const Instance* instance, const char* feature_name) {
  const Meta_Feature* f = find_feature(instance->meta_class, feature_name);
  std::vector<std::string> texts;
  if (!f || !value_texts(instance, f, &texts)) return "<null>";
  std::string joined;
  for (const std::string& t : texts) joined += (joined.empty() ? "" : ",") + t;
  return joined;
}

TEST(CreateTest, WithDefaultsEveryDefaultedFeatureStartsWithItsDefault) {
  struct Case {
    const char* feature;
    const char* with_defaults;
  } cases[] = {
      {"Tags", "new,test"},
      {"Ratio", "0.5"},
      {"Offset", "-3"},
      {"Grade", "A"},
      {"Created", "20260101120000.000000+060"},
      {"Shared", "TRUE"},
      {"Primordial", "FALSE"},     // inherited from CIM_StorageExtent
      {"EnabledState", "5"},       // inherited from CIM_EnabledLogicalElement
      {"Label", "<null>"},         // no default
  };
  LVTEST_Volume* with = LVTEST_Volume::create(true);
  LVTEST_Volume* without = LVTEST_Volume::create(false);
  for (const Case& c : cases) {
    EXPECT_EQ(text_of(with, c.feature), c.with_defaults) << c.feature;
    EXPECT_EQ(text_of(without, c.feature), "<null>") << c.feature;
  }
  destroy(with);
  destroy(without);
}

TEST(CloneTest, CopiesAreDeepAndIndependent) {
  auto* link = LVTEST_SystemVolume::create(false);
  auto* system = LVTEST_System::create(true);
  system->Name.set("s1");
  system->CreationClassName.set("LVTEST_System");
  link->GroupComponent = system;
  link->name_space = "interop";

  auto* copy = clone(link);
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy->GroupComponent, nullptr);
  EXPECT_NE(copy->GroupComponent, link->GroupComponent);
  EXPECT_EQ(copy->GroupComponent->Name.value, "s1");
  EXPECT_EQ(copy->name_space, "interop");
  EXPECT_EQ(copy->PartComponent, nullptr);
  EXPECT_TRUE(identical(link, copy));

  link->GroupComponent->Name.set("changed");
  EXPECT_EQ(copy->GroupComponent->Name.value, "s1");
  EXPECT_FALSE(identical(link, copy));
  destroy(link);
  destroy(copy);
}

TEST(CloneTest, EmbeddedInstancesAreCopiedToo) {
  auto* indication = LVTEST_VolumeCreated::create(false);
  auto* volume = LVTEST_Volume::create(false);
  volume->DeviceID.set("v");
  indication->SourceInstance = volume;
  auto* copy = clone(indication);
  ASSERT_NE(copy->SourceInstance, nullptr);
  EXPECT_NE(copy->SourceInstance, volume);
  EXPECT_TRUE(identical(copy->SourceInstance, volume));
  destroy(indication);
  destroy(copy);
}

TEST(KeyTest, KeysDecideEqualityAndOtherFeaturesDoNot) {
  auto make = [](const char* id, const char* label) {
    auto* v = LVTEST_Volume::create(false);
    v->SystemCreationClassName.set("LVTEST_System");
    v->SystemName.set("s");
    v->CreationClassName.set("LVTEST_Volume");
    v->DeviceID.set(id);
    v->Label.set(label);
    return v;
  };
  auto* a = make("v1", "a");
  auto* b = make("v1", "b");
  auto* c = make("v2", "a");
  EXPECT_TRUE(key_eq(a, b));
  EXPECT_FALSE(key_eq(a, c));
  EXPECT_FALSE(key_eq(a, nullptr));
  auto* system = LVTEST_System::create(false);
  EXPECT_FALSE(key_eq(a, system)) << "instances of different classes never have equal keys";
  for (Instance* i : {static_cast<Instance*>(a), static_cast<Instance*>(b),
                      static_cast<Instance*>(c), static_cast<Instance*>(system)}) {
    destroy(i);
  }
}

TEST(MetaClassTest, SubclassesFollowTheSuperclassChain) {
  struct Case {
    const Meta_Class* ancestor;
    const Meta_Class* descendant;
    bool expected;
  } cases[] = {
      {&CIM_StorageVolume::static_meta_class, &LVTEST_Volume::static_meta_class, true},
      {&CIM_ManagedElement::static_meta_class, &LVTEST_Volume::static_meta_class, true},
      {&LVTEST_Volume::static_meta_class, &LVTEST_Volume::static_meta_class, true},
      {&LVTEST_Volume::static_meta_class, &CIM_StorageVolume::static_meta_class, false},
      {&CIM_System::static_meta_class, &LVTEST_Volume::static_meta_class, false},
      {nullptr, &LVTEST_Volume::static_meta_class, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_subclass(c.ancestor, c.descendant), c.expected)
        << (c.ancestor ? c.ancestor->name : "null") << " / " << c.descendant->name;
  }
}

TEST(MetaClassTest, FeaturesCarryFlagsOriginsAndReferenceClasses) {
  const Meta_Class* volume = &LVTEST_Volume::static_meta_class;
  EXPECT_EQ(count_keys(volume), 4u);
  EXPECT_TRUE(volume->flags & FLAG_EXPERIMENTAL);
  const Meta_Feature* device_id = find_feature(volume, "deviceid");
  ASSERT_NE(device_id, nullptr);
  EXPECT_TRUE(device_id->flags & FLAG_KEY);
  EXPECT_STREQ(device_id->origin, "CIM_LogicalDevice");
  const Meta_Feature* label = find_feature(volume, "Label");
  ASSERT_NE(label, nullptr);
  EXPECT_TRUE(label->flags & FLAG_WRITE);

  // A re-declared key keeps its place among the inherited features and gains the flag.
  const Meta_Class* system = &LVTEST_System::static_meta_class;
  const Meta_Feature* name = find_feature(system, "Name");
  ASSERT_NE(name, nullptr);
  EXPECT_TRUE(name->flags & FLAG_KEY);
  EXPECT_STREQ(name->origin, "CIM_ManagedSystemElement");
  const Meta_Qualifier* max_len = find_qualifier(name->qualifiers, name->num_qualifiers, "MaxLen");
  ASSERT_NE(max_len, nullptr);
  EXPECT_STREQ(max_len->values[0], "256");

  const Meta_Class* link = &LVTEST_SystemVolume::static_meta_class;
  EXPECT_TRUE(link->flags & FLAG_ASSOCIATION);
  EXPECT_TRUE(link->flags & FLAG_AGGREGATION);
  const Meta_Feature* group = find_feature(link, "GroupComponent");
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->kind, Feature_Kind::REFERENCE);
  EXPECT_STREQ(group->ref_class->name, "LVTEST_System");

  const Meta_Class* indication = &LVTEST_VolumeCreated::static_meta_class;
  EXPECT_TRUE(indication->flags & FLAG_INDICATION);
  const Meta_Feature* source = find_feature(indication, "SourceInstance");
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->kind, Feature_Kind::EMBEDDED);
  EXPECT_TRUE(source->flags & FLAG_REQUIRED);
}

TEST(MetaClassTest, MethodsListInheritedOnesFirstWithTypedParameters) {
  const Meta_Class* volume = &LVTEST_Volume::static_meta_class;
  std::vector<std::string> methods;
  for (uint32_t i = 0; i < volume->num_features; ++i) {
    if (volume->features[i]->kind == Feature_Kind::METHOD) methods.push_back(volume->features[i]->name);
  }
  EXPECT_EQ(methods, (std::vector<std::string>{"RequestStateChange", "Resize"}));

  const Meta_Class* call = find_feature(volume, "Resize")->method;
  ASSERT_NE(call, nullptr);
  EXPECT_STREQ(call->name, "Resize");
  EXPECT_TRUE(call->flags & FLAG_METHOD_CALL);
  struct Case {
    const char* name;
    Type type;
    bool array;
    Feature_Kind kind;
    uint32_t direction;
  } cases[] = {
      {"NewSize", Type::UINT64, false, Feature_Kind::PROPERTY, FLAG_IN},
      {"Reasons", Type::STRING, true, Feature_Kind::PROPERTY, FLAG_IN},
      {"Host", Type::STRING, false, Feature_Kind::REFERENCE, FLAG_IN},
      {"Resized", Type::STRING, false, Feature_Kind::REFERENCE, FLAG_OUT},
      {"BlocksAdded", Type::UINT64, false, Feature_Kind::PROPERTY, FLAG_OUT},
      {"Note", Type::STRING, false, Feature_Kind::PROPERTY, FLAG_IN | FLAG_OUT},
      {"return_value", Type::UINT32, false, Feature_Kind::PROPERTY, FLAG_OUT},
  };
  ASSERT_EQ(call->num_features, std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Meta_Feature* p = call->features[i];
    EXPECT_STREQ(p->name, cases[i].name);
    EXPECT_EQ(p->type, cases[i].type) << p->name;
    EXPECT_EQ(p->array, cases[i].array) << p->name;
    EXPECT_EQ(p->kind, cases[i].kind) << p->name;
    EXPECT_EQ(p->flags & (FLAG_IN | FLAG_OUT), cases[i].direction) << p->name;
  }
}

TEST(FeatureAccessTest, ClearFreesReferencesAndNullsProperties) {
  auto* link = LVTEST_SystemVolume::create(false);
  link->GroupComponent = LVTEST_System::create(false);
  const Meta_Feature* group = find_feature(link->meta_class, "GroupComponent");
  EXPECT_FALSE(is_null(link, group));
  clear(link, group);
  EXPECT_TRUE(is_null(link, group));
  EXPECT_EQ(link->GroupComponent, nullptr);
  destroy(link);
}

}  // namespace
}  // namespace cimple

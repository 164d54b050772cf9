// The instance map: insertion order, refusal of equal keys (the caller keeps what was refused),
// lookups, removal and the copies it hands out.

#include <gtest/gtest.h>

#include "platform/cim/framework/instance_map.h"
#include <string>

#include "platform/cim/tests/schema/LVTEST_System.h"
#include "platform/cim/tests/schema/LVTEST_SystemVolume.h"
#include "platform/cim/tests/schema/LVTEST_Volume.h"

namespace cimple {
namespace {

LVTEST_System* system_named(const char* name) {
  auto* s = LVTEST_System::create(false);
  s->Name.set(name);
  s->CreationClassName.set("LVTEST_System");
  return s;
}

class Collecting : public Instance_Receiver {
 public:
  ~Collecting() override {
    for (Instance* i : got) destroy(i);
  }
  void receive(Instance* instance) override { got.push_back(instance); }
  std::vector<Instance*> got;
};

TEST(InstanceMapTest, InsertKeepsOrderAndRefusesEqualKeys) {
  Instance_Map<LVTEST_System> map;
  EXPECT_EQ(map.insert(system_named("a")), 0);
  EXPECT_EQ(map.insert(system_named("b")), 1);
  LVTEST_System* duplicate = system_named("a");
  EXPECT_EQ(map.insert(duplicate), -1);
  EXPECT_EQ(duplicate->Name.value, "a") << "the refused instance is still the caller's";
  destroy(duplicate);
  EXPECT_EQ(map.insert(nullptr), -1);
  ASSERT_EQ(map.size(), 2u);
  EXPECT_EQ(map[0]->Name.value, "a");
  EXPECT_EQ(map[1]->Name.value, "b");
  EXPECT_EQ(map[2], nullptr);
}

TEST(InstanceMapTest, FindLookupAndRemoveWorkByKeys) {
  Instance_Map<LVTEST_System> map;
  map.insert(system_named("a"));
  map.insert(system_named("b"));
  map.insert(system_named("c"));
  LVTEST_System* key = system_named("b");
  key->ElementName.set("not a key");
  EXPECT_EQ(map.find(key), 1);
  EXPECT_EQ(map.lookup(key), map[1]);
  map.remove(1);
  EXPECT_EQ(map.find(key), -1);
  EXPECT_EQ(map.lookup(key), nullptr);
  EXPECT_EQ(map[1]->Name.value, "c");
  map.remove(7);
  EXPECT_EQ(map.size(), 2u);
  map.clear();
  EXPECT_TRUE(map.empty());
  destroy(key);
}

TEST(InstanceMapTest, GetAndEnumerateHandOutCopies) {
  Instance_Map<LVTEST_System> map;
  map.insert(system_named("a"));
  map.insert(system_named("b"));
  LVTEST_System* key = system_named("b");
  LVTEST_System* found = nullptr;
  EXPECT_EQ(map.get_instance(key, found), STATUS_OK);
  ASSERT_NE(found, nullptr);
  EXPECT_NE(found, map[1]);
  EXPECT_TRUE(identical(found, map[1]));
  destroy(found);
  key->Name.set("z");
  EXPECT_EQ(map.get_instance(key, found), GET_INSTANCE_NOT_FOUND);
  EXPECT_EQ(found, nullptr);

  Collecting receiver;
  Enum_Instances_Handler<LVTEST_System> handler(&receiver);
  EXPECT_EQ(map.enum_instances(key, &handler), STATUS_OK);
  ASSERT_EQ(receiver.got.size(), 2u);
  EXPECT_EQ(static_cast<LVTEST_System*>(receiver.got[0])->Name.value, "a");
  EXPECT_NE(receiver.got[0], map[0]);
  destroy(key);
}

// The map finds through an index: after removals in the middle every instance must still be
// found at the place it now holds, and a removed key may come back (at the end).
TEST(InstanceMapTest, RemovalsKeepPositionsAndFindsRight) {
  Instance_Map<LVTEST_System> map;
  constexpr int kCount = 300;
  for (int i = 0; i < kCount; ++i) ASSERT_EQ(map.insert(system_named(std::to_string(i).c_str())), i);
  map.remove(0);
  map.remove(100);  // "101"
  map.remove(map.size() - 1);
  ASSERT_EQ(map.size(), static_cast<size_t>(kCount - 3));
  for (size_t position = 0; position < map.size(); ++position) {
    LVTEST_System* key = system_named(map[position]->Name.value.c_str());
    EXPECT_EQ(map.find(key), static_cast<ptrdiff_t>(position)) << key->Name.value.c_str();
    destroy(key);
  }
  EXPECT_EQ(map[0]->Name.value, "1");
  EXPECT_EQ(map[99]->Name.value, "100");
  EXPECT_EQ(map[100]->Name.value, "102");
  for (const char* gone : {"0", "101", "299"}) {
    LVTEST_System* key = system_named(gone);
    EXPECT_EQ(map.find(key), -1) << gone;
    destroy(key);
  }
  LVTEST_System* back = system_named("101");
  EXPECT_EQ(map.insert(back), static_cast<ptrdiff_t>(kCount - 3));
  LVTEST_System* again = system_named("101");
  EXPECT_EQ(map.insert(again), -1);
  destroy(again);
}

// Keys that differ only in null state, letter case or by a non-key property inside a reference.
TEST(InstanceMapTest, KeysCompareAsKeyEqDoes) {
  Instance_Map<LVTEST_System> systems;
  auto* unnamed = LVTEST_System::create(false);
  unnamed->CreationClassName.set("LVTEST_System");
  EXPECT_EQ(systems.insert(unnamed), 0);
  EXPECT_EQ(systems.insert(system_named("")), 1) << "an empty key is not a null one";
  EXPECT_EQ(systems.insert(system_named("A")), 2);
  EXPECT_EQ(systems.insert(system_named("a")), 3) << "key values keep their letter case";

  auto association = [](const char* system, const char* volume, const char* note) {
    auto* a = LVTEST_SystemVolume::create(false);
    a->GroupComponent = system_named(system);
    a->GroupComponent->ElementName.set(note);
    a->PartComponent = LVTEST_Volume::create(false);
    a->PartComponent->DeviceID.set(volume);
    return a;
  };
  Instance_Map<LVTEST_SystemVolume> associations;
  EXPECT_EQ(associations.insert(association("s", "v1", "first")), 0);
  EXPECT_EQ(associations.insert(association("s", "v2", "first")), 1);
  LVTEST_SystemVolume* model = association("s", "v2", "other words");
  EXPECT_EQ(associations.find(model), 1) << "references compare by their keys";
  EXPECT_EQ(associations.insert(model), -1);
  destroy(model);
}

TEST(InstanceMapTest, AnyClassMapKeepsInstancesOfSeveralClassesApart) {
  Instance_Map<Instance> map;
  auto* volume = LVTEST_Volume::create(false);
  volume->DeviceID.set("a");
  EXPECT_EQ(map.insert(system_named("a")), 0);
  EXPECT_EQ(map.insert(volume), 1);
  EXPECT_EQ(map.size(), 2u);
}

}  // namespace
}  // namespace cimple

// The change observer on its own: which differences of systems, pools and volumes count as
// modifications, the indications a refresh pass's insertions and its end give, their object
// paths, and a handler that is disabled while an indication is being handed to it.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cim_provider/classes/schema/LUMIVANE_AlertIndication.h"
#include "cim_provider/classes/schema/LUMIVANE_ConcretePool.h"
#include "cim_provider/classes/schema/LUMIVANE_InstCreation.h"
#include "cim_provider/classes/schema/LUMIVANE_InstDeletion.h"
#include "cim_provider/classes/schema/LUMIVANE_InstModification.h"
#include "cim_provider/classes/schema/LUMIVANE_StorageSystem.h"
#include "cim_provider/classes/schema/LUMIVANE_StorageVolume.h"
#include "cim_provider/core/observed_changes.h"
#include "cim_provider/core/observed_instance_map.h"
#include "cim_provider/core/update_observer.h"
#include "cim_provider/core/model_helpers.h"

namespace cimple {
namespace {

// Keeps what it receives, in order; optionally holds each delivery until released.
class Recorder : public Indication_Receiver {
 public:
  // The recorder owns what it was handed and frees it at the end, so the tests can look into the
  // received indications until the fixture goes.
  ~Recorder() override {
    for (Instance* i : received) destroy(i);
  }
  void receive(Instance* instance) override {
    // A held delivery reports its arrival and then blocks the sending thread, so `received` does
    // not yet show the indication. Both promises can be used once, which allows one held delivery
    // per recorder.
    if (hold) {
      arrived.set_value();
      release.get_future().wait();
    }
    received.push_back(instance);
  }
  // The tests read this flag as the sign that the handler over this recorder has been destroyed.
  void subscription_ended() override { ended = true; }

  std::vector<Instance*> received;
  bool ended = false;
  bool hold = false;
  std::promise<void> arrived;
  std::promise<void> release;
};

// The system and class names are the same for each volume made here, so `id` alone decides whether
// two volumes have the same keys, and `blocks` is a difference between volumes of one key.
Single_Instance<LUMIVANE_StorageVolume> Volume(const char* id, uint64_t blocks) {
  Single_Instance<LUMIVANE_StorageVolume> volume(LUMIVANE_StorageVolume::create(false));
  volume->SystemCreationClassName.set("LUMIVANE_StorageSystem");
  volume->SystemName.set("Node_A1");
  volume->CreationClassName.set("LUMIVANE_StorageVolume");
  volume->DeviceID.set(id);
  volume->Name.set("eui-1");
  volume->NumberOfBlocks.set(blocks);
  return volume;
}

// Pools of one `id` stand for the same pool at two moments; free space and description can then be
// varied separately.
Single_Instance<LUMIVANE_ConcretePool> Pool(const char* id, uint64_t remaining, const char* description) {
  Single_Instance<LUMIVANE_ConcretePool> pool(LUMIVANE_ConcretePool::create(false));
  pool->InstanceID.set(id);
  pool->RemainingManagedSpace.set(remaining);
  pool->Description.set(description);
  return pool;
}

// The name is fixed, so two results are the same system, and the status starts with the single
// entry 2.
Single_Instance<LUMIVANE_StorageSystem> System(uint16_t health) {
  Single_Instance<LUMIVANE_StorageSystem> system(LUMIVANE_StorageSystem::create(false));
  system->CreationClassName.set("LUMIVANE_StorageSystem");
  system->Name.set("Node_A1");
  system->HealthState.set(health);
  system->OperationalStatus.set(Array<uint16_t>{2});
  return system;
}

// The table holds raw pointers, so each instance in it is a named local that lives until the last
// comparison.
TEST(ObservedChanges, WhatCountsAsAModification) {
  const auto volume = Volume("dev1", 2048);
  auto resized = Volume("dev1", 4096);
  auto renamed = Volume("dev1", 2048);
  renamed->ElementName.set("other");
  auto unsized = Volume("dev1", 0);
  // The size is cleared to null and not left at 0, so the comparison has to notice a null against
  // 2048 blocks.
  unsized->NumberOfBlocks.clear();
  const auto pool = Pool("p", 10, "gold");
  const auto fuller = Pool("p", 5, "gold");
  const auto described = Pool("p", 10, "another description");
  const auto healthy = System(5);
  const auto degraded = System(20);
  auto stopped = System(5);
  // Health stays at 5 and the first status at 2; the added second entry is the sole difference, so
  // comparing first entries would miss it.
  stopped->OperationalStatus.set(Array<uint16_t>{2, 10});
  const struct {
    const char* name;
    const Instance* previous;
    const Instance* current;
    InstanceComparison expected;
  } cases[] = {
      {"an unchanged volume", volume.get(), volume.get(), InstanceComparison::kSame},
      {"a resized volume", volume.get(), resized.get(), InstanceComparison::kModified},
      {"a volume with another ElementName", volume.get(), renamed.get(), InstanceComparison::kModified},
      {"a volume whose size became null", volume.get(), unsized.get(), InstanceComparison::kModified},
      {"a pool with less free space", pool.get(), fuller.get(), InstanceComparison::kModified},
      {"a pool with another Description", pool.get(), described.get(), InstanceComparison::kSame},
      {"a system from health 5 to 20", healthy.get(), degraded.get(), InstanceComparison::kModified},
      {"a system with a further status", healthy.get(), stopped.get(), InstanceComparison::kModified},
      {"a volume and a pool", volume.get(), pool.get(), InstanceComparison::kNotComparable},
      {"no previous instance", nullptr, volume.get(), InstanceComparison::kMissing},
  };
  for (const auto& c : cases) EXPECT_EQ(CompareObservedInstances(c.previous, c.current), c.expected) << c.name;
}

TEST(ObservedChanges, ObjectPathsNameTheHostTheNamespaceAndTheKey) {
  EXPECT_EQ(ObservedInstancePath(Volume("dev1", 1).get(), "h"),
            "//h/root/lumivane/LUMIVANE_StorageVolume.DeviceID=\"dev1\"");
  EXPECT_EQ(ObservedInstancePath(Pool("LUMIVANE:ConcretePool:gold", 1, "").get(), "h"),
            "//h/root/lumivane/LUMIVANE_ConcretePool.InstanceID=\"LUMIVANE:ConcretePool:gold\"");
  EXPECT_EQ(ObservedInstancePath(System(5).get(), "h"), "//h/root/lumivane/LUMIVANE_StorageSystem.Name=\"Node_A1\"");
  // The key is a"b\c; in the path the quote becomes \" and the backslash becomes \\, while the
  // quotes around the key stay plain.
  EXPECT_EQ(ObservedInstancePath(Volume("a\"b\\c", 1).get(), "h"),
            "//h/root/lumivane/LUMIVANE_StorageVolume.DeviceID=\"a\\\"b\\\\c\"")
      << "a quote or backslash in a key is escaped";
  // An indication is none of the observed classes and gets an empty path, not a partial one.
  Single_Instance<LUMIVANE_InstCreation> other(LUMIVANE_InstCreation::create(false));
  EXPECT_EQ(ObservedInstancePath(other.get(), "h"), "");
  // The host name depends on the machine running the test, so it is checked just for not being
  // empty.
  EXPECT_FALSE(ObjectPathHostName().empty());
}

// The fixture wires an observer to one recorder per kind of instance indication and to a volume
// map that reports to it. Tests change the map, through `Pass` or directly, and then read the
// recorders.
class ObserverTest : public ::testing::Test {
 protected:
  // The alert slot stays empty here, so that a test can show what an alert handler alone does.
  void SetUp() override {
    observer_.SetIndicationHandler(std::make_shared<Indication_Handler<LUMIVANE_InstCreation>>(&created_));
    observer_.SetIndicationHandler(std::make_shared<Indication_Handler<LUMIVANE_InstModification>>(&modified_));
    observer_.SetIndicationHandler(std::make_shared<Indication_Handler<LUMIVANE_InstDeletion>>(&deleted_));
  }
  // One refresh pass that inserts `volumes` (copies) into the volume map.
  void Pass(std::vector<Single_Instance<LUMIVANE_StorageVolume>> volumes) {
    // The pass has to begin before the map is cleared: the current generation is then empty
    // already, and a removal reported to the observer would find nothing and send no deletion.
    observer_.Update(true);
    volumes_.clear();
    // `release` gives up the holder's ownership, so the instance is not freed a second time when
    // the vector goes.
    for (auto& v : volumes) Keep<LUMIVANE_StorageVolume>(volumes_, v.release());
    // Deletions come out here, once it is known which volumes were not inserted again.
    observer_.Update(false);
  }
  static std::string Text(const Property<String>& p) { return p.value.str(); }

  Recorder created_, modified_, deleted_;  // outlive the observer, whose handlers call them
  LUMIVANE_UpdateObserver observer_;
  // Declared after the observer it points to, and so destroyed before it.
  LUMIVANE_Instance_Map<LUMIVANE_StorageVolume> volumes_{&observer_};
};

TEST_F(ObserverTest, PassesGiveCreationsModificationsWithThePreviousInstanceAndDeletionsAtTheirEnd) {
  std::vector<Single_Instance<LUMIVANE_StorageVolume>> first;
  first.push_back(Volume("dev1", 2048));
  first.push_back(Volume("dev2", 2048));
  Pass(std::move(first));
  ASSERT_EQ(created_.received.size(), 2u);
  // The cast relies on the setup: this recorder sits behind the creation handler and no other.
  auto* creation = static_cast<LUMIVANE_InstCreation*>(created_.received[0]);
  ASSERT_NE(creation->SourceInstance, nullptr);
  EXPECT_EQ(static_cast<LUMIVANE_StorageVolume*>(creation->SourceInstance)->DeviceID.value, "dev1");
  // The path is searched and not compared whole, because it starts with the name of the local
  // host.
  EXPECT_NE(Text(creation->SourceInstanceModelPath).find("/root/lumivane/LUMIVANE_StorageVolume.DeviceID=\"dev1\""),
            std::string::npos);
  EXPECT_FALSE(creation->IndicationTime.null);

  // The same volumes again: nothing; dev1 grown and dev2 gone: a modification, then a deletion.
  std::vector<Single_Instance<LUMIVANE_StorageVolume>> same;
  same.push_back(Volume("dev1", 2048));
  same.push_back(Volume("dev2", 2048));
  Pass(std::move(same));
  // The total is still the two creations of the first pass, so the second pass added nothing of
  // any kind.
  EXPECT_EQ(created_.received.size() + modified_.received.size() + deleted_.received.size(), 2u);
  std::vector<Single_Instance<LUMIVANE_StorageVolume>> grown;
  grown.push_back(Volume("dev1", 4096));
  Pass(std::move(grown));
  ASSERT_EQ(modified_.received.size(), 1u);
  auto* modification = static_cast<LUMIVANE_InstModification*>(modified_.received[0]);
  // The indication carries its own copies of both states: 4096 blocks now and 2048 before,
  // readable even though the pass is over.
  EXPECT_EQ(static_cast<LUMIVANE_StorageVolume*>(modification->SourceInstance)->NumberOfBlocks.value, 4096u);
  ASSERT_NE(modification->PreviousInstance, nullptr);
  EXPECT_EQ(static_cast<LUMIVANE_StorageVolume*>(modification->PreviousInstance)->NumberOfBlocks.value, 2048u);
  ASSERT_EQ(deleted_.received.size(), 1u);
  auto* deletion = static_cast<LUMIVANE_InstDeletion*>(deleted_.received[0]);
  EXPECT_EQ(static_cast<LUMIVANE_StorageVolume*>(deletion->SourceInstance)->DeviceID.value, "dev2");
  EXPECT_EQ(created_.received.size(), 2u);
}

TEST_F(ObserverTest, InsertionsAndRemovalsOutsideAPassAreReportedAtOnceAndNotAgain) {
  // No pass has run, so the previous generation is empty and the insertion is a creation, sent at
  // once.
  Keep<LUMIVANE_StorageVolume>(volumes_, Volume("dev1", 2048).release());
  EXPECT_EQ(created_.received.size(), 1u);
  EXPECT_EQ(observer_.Insert(Volume("dev1", 2048).get()), -1) << "keys kept already: nothing";
  EXPECT_EQ(created_.received.size(), 1u);
  std::vector<Single_Instance<LUMIVANE_StorageVolume>> again;
  again.push_back(Volume("dev1", 2048));
  // The begin moves dev1 into the previous generation; its insertion then finds an equal instance
  // there and sends nothing.
  Pass(std::move(again));
  EXPECT_EQ(created_.received.size(), 1u) << "the volume made between passes is no news to the next";
  // The map tells the observer of the removal, which also takes dev1 out of the current
  // generation.
  volumes_.remove(0);
  EXPECT_EQ(deleted_.received.size(), 1u);
  // This begin refills the previous generation from the current one, now empty, so the end has no
  // volume left to miss.
  Pass({});
  EXPECT_EQ(deleted_.received.size(), 1u) << "a volume removed between passes is not deleted twice";
  EXPECT_EQ(observer_.Insert(nullptr), -1);
}

TEST_F(ObserverTest, WithoutHandlersNothingIsSentAndSubscriptionsAreCounted) {
  // The three handlers of the setup are in their slots.
  EXPECT_TRUE(observer_.HasActiveSubscriptions());
  observer_.SetIndicationHandler(LUMIVANE_UpdateObserver::Handler<LUMIVANE_InstCreation>{});
  observer_.SetIndicationHandler(LUMIVANE_UpdateObserver::Handler<LUMIVANE_InstModification>{});
  observer_.SetIndicationHandler(LUMIVANE_UpdateObserver::Handler<LUMIVANE_InstDeletion>{});
  // Each slot held the last reference to its handler, so clearing it destroyed the handler and
  // ended the subscription.
  EXPECT_TRUE(created_.ended && modified_.ended && deleted_.ended);
  EXPECT_FALSE(observer_.HasActiveSubscriptions());
  // This recorder is a local and goes before the fixture's observer. The alert slot is therefore
  // cleared at the end of the test, while the recorder can still be told that its subscription
  // ended.
  Recorder alerts;
  observer_.SetIndicationHandler(std::make_shared<Indication_Handler<LUMIVANE_AlertIndication>>(&alerts));
  EXPECT_TRUE(observer_.HasActiveSubscriptions()) << "an alert subscription alone counts";
  std::vector<Single_Instance<LUMIVANE_StorageVolume>> one;
  one.push_back(Volume("dev1", 1));
  // One pass with dev1 and one without it take the observer through a creation and a deletion
  // while those slots are empty.
  Pass(std::move(one));
  Pass({});
  EXPECT_TRUE(created_.received.empty() && deleted_.received.empty() && alerts.received.empty());
  observer_.SetIndicationHandler(LUMIVANE_UpdateObserver::Handler<LUMIVANE_AlertIndication>{});
  EXPECT_TRUE(alerts.ended);
}

// The sender thread is parked inside the creation handler, the slot is cleared from another
// thread, and only then is the sender let go.
TEST_F(ObserverTest, AHandlerDisabledDuringASendLivesUntilTheSendIsDoneAndTheDisablingDoesNotWait) {
  created_.hold = true;
  std::future<void> arrived = created_.arrived.get_future();
  // The insertion, and with it the send, runs on this thread and blocks in the recorder until the
  // release.
  std::thread sender([&] { Keep<LUMIVANE_StorageVolume>(volumes_, Volume("dev1", 1).release()); });
  ASSERT_EQ(arrived.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  // The send is inside the handler: disabling returns at once and leaves the handler alive.
  std::future<void> disabled = std::async(std::launch::async, [&] {
    // This drops the slot's reference; the one taken for the running send keeps the handler alive.
    observer_.SetIndicationHandler(LUMIVANE_UpdateObserver::Handler<LUMIVANE_InstCreation>{});
  });
  ASSERT_EQ(disabled.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "disabling waited for the send";
  EXPECT_FALSE(created_.ended) << "the handler went while it was handing over an indication";
  EXPECT_TRUE(observer_.HasActiveSubscriptions()) << "modifications and deletions are still subscribed";
  // The release comes after the checks above, since they describe the state while the send is
  // still running.
  created_.release.set_value();
  // After the join the sender has dropped its reference, and its writes to the recorder can be
  // read without a race.
  sender.join();
  EXPECT_EQ(created_.received.size(), 1u);
  EXPECT_TRUE(created_.ended) << "the send let the handler go once it was done";
  // `hold` is still set, so a delivery here would fulfil `arrived` a second time and throw; the
  // empty slot keeps the recorder from being called.
  Keep<LUMIVANE_StorageVolume>(volumes_, Volume("dev2", 1).release());
  EXPECT_EQ(created_.received.size(), 1u) << "nothing after the disabling";
}

}  // namespace
}  // namespace cimple

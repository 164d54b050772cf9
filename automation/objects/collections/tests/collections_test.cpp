// The collections as a script meets them: by name through IDispatch alone, indexed, counted and
// walked with for-each, with LumivaneX registered so that the names come from its type library.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "automation/core/LumivaneX.h"
#include "automation/model/records/acl_rules.h"
#include "automation/objects/collections/collection.h"
#include "automation/objects/collections/index_lookup.h"
#include "automation/objects/collections/object_collection.h"
#include "platform/com/enum_variant.h"
#include "platform/com/testing/late_bound_caller.h"
#include "platform/com/testing/registered_hive.h"
#include "platform/com/runtime.h"

namespace lumivanex {
namespace {

using com::Variant;
using com::testing::LateBoundCaller;

// An element a script can tell apart by name: its CPU property reads its number. Counts the
// records alive, so that a reference kept or dropped too many shows.
class NumberedRecord : public com::ObjectRoot, public com::DispatchImpl<IPerformanceRecord> {
 public:
  using Interfaces = com::InterfaceList<IPerformanceRecord>;
  static inline int alive = 0;

  NumberedRecord() { ++alive; }
  ~NumberedRecord() { --alive; }
  void Number(LONG number) { number_ = number; }

  HRESULT get_CPU(LONG* pVal) override { return *pVal = number_, S_OK; }
  HRESULT get_RAM(LONG* pVal) override { return *pVal = 0, S_OK; }
  HRESULT get_WriteBandwidth(ULONGLONG* pVal) override { return *pVal = 0, S_OK; }
  HRESULT get_ReadBandwidth(ULONGLONG* pVal) override { return *pVal = 0, S_OK; }
  HRESULT get_TotalBandwidth(ULONGLONG* pVal) override { return *pVal = 0, S_OK; }
  HRESULT get_TotalIOPs(ULONGLONG* pVal) override { return *pVal = 0, S_OK; }
  HRESULT get_TimeStamp(ULONGLONG* pVal) override { return *pVal = 0, S_OK; }
  HRESULT get_DateTime(DATE* pVal) override { return *pVal = 0, S_OK; }

 private:
  LONG number_ = 0;
};

// An object that answers no IDispatch.
struct IPlain : IUnknown {
  static constexpr IID kIid = com::MakeGuid("0E0C7F0A-3B51-4D7E-9C11-6A2B5D4E3F20");
  using Base = IUnknown;
};
class PlainObject : public com::ObjectRoot, public IPlain {
 public:
  using Interfaces = com::InterfaceList<IPlain>;
};

template <class T, class I>
com::Instance<T>* Make(com::Ptr<I>* held) {
  com::Instance<T>* object = nullptr;
  EXPECT_EQ(com::Instance<T>::Create(&object), S_OK);
  *held = com::Ptr<I>(object);
  return object;
}

std::vector<com::Ptr<IPerformanceRecord>> Records(std::initializer_list<LONG> numbers) {
  std::vector<com::Ptr<IPerformanceRecord>> records;
  for (LONG number : numbers) Make<NumberedRecord>(&records.emplace_back())->Number(number);
  return records;
}

// The number of the element a variant holds, read by name as a script would.
LONG NumberOf(const VARIANT& element) {
  IDispatch* object = element.vt == VT_DISPATCH ? element.pdispVal : nullptr;
  com::Ptr<IDispatch> asked;
  if (element.vt == VT_UNKNOWN && element.punkVal) element.punkVal->QueryInterface(IID_IDispatch, asked.OutVoid());
  if (asked) object = asked.get();
  if (!object) return -1;
  Variant cpu;
  if (LateBoundCaller(object).Get("CPU", &cpu) != S_OK || cpu.get()->vt != VT_I4) return -1;
  return cpu.get()->lVal;
}

std::vector<LONG> WalkedNumbers(LateBoundCaller& caller) {
  std::vector<LONG> numbers;
  EXPECT_EQ(caller.ForEach([&](const VARIANT& element) { numbers.push_back(NumberOf(element)); }), S_OK);
  return numbers;
}

com::Ptr<IEnumVARIANT> EnumeratorOf(LateBoundCaller& caller) {
  Variant got;
  EXPECT_EQ(caller.Get("_NewEnum", &got), S_OK);
  com::Ptr<IEnumVARIANT> enumerator;
  if (got.get()->vt == VT_UNKNOWN && got.get()->punkVal) {
    got.get()->punkVal->QueryInterface(IID_IEnumVARIANT, enumerator.OutVoid());
  }
  EXPECT_TRUE(enumerator);
  return enumerator;
}

Variant ByReference(LONG* value) {
  VARIANT ref;
  VariantInit(&ref);
  ref.vt = VT_BYREF | VT_I4;
  ref.plVal = value;
  return Variant::Adopt(ref);
}

// A VT_I2 index whose bytes beyond the 16-bit value hold something else.
Variant Int16WithNoise(SHORT value) {
  VARIANT index;
  VariantInit(&index);
  index.vt = VT_I4;
  index.lVal = 0x7A5B0000;
  index.vt = VT_I2;
  index.iVal = value;
  return Variant::Adopt(index);
}

// LumivaneX registered once for the whole program: each registration runs the installer's child
// process, and every test needs the same one.
class RegisteredLibrary : public ::testing::Environment {
 public:
  void SetUp() override {
    hive_ = std::make_unique<com::testing::RegisteredHive>();
    ASSERT_EQ(hive_->Register(com::testing::RegisteredHive::LibraryPath("LumivaneX.so")), 0);
  }
  void TearDown() override { hive_.reset(); }

 private:
  std::unique_ptr<com::testing::RegisteredHive> hive_;
};
[[maybe_unused]] ::testing::Environment* const kRegisteredLibrary =
    ::testing::AddGlobalTestEnvironment(new RegisteredLibrary);

class CollectionsFixture : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(CoInitialize(nullptr), S_OK); }
  void TearDown() override {
    CoUninitialize();
    EXPECT_EQ(NumberedRecord::alive, 0) << "every element released once";
  }
};

// What a script sees of a refused index: the member's E_INVALIDARG behind DISP_E_EXCEPTION, and
// no error information of the member's own (which would name the class as its source).
void ExpectRefused(LateBoundCaller& caller, HRESULT hr, const std::string& what) {
  EXPECT_EQ(hr, DISP_E_EXCEPTION) << what;
  EXPECT_EQ(caller.failure().scode, E_INVALIDARG) << what;
  EXPECT_EQ(caller.failure().source, "") << what;
}

template <class Collection>
class EveryCollection : public CollectionsFixture {};

using Collections = ::testing::Types<CTargets, CDevices, CImageDirs, CFilesList, CDiskList, CSnapshots, CPermissions,
                                     CInitiators, CNetworkInterfaces, CACLRules, CPerformanceRecords, CVirtualTapes,
                                     CVTLSlots, CCollection>;
TYPED_TEST_SUITE(EveryCollection, Collections);

// Each collection through the dispatch interface that scripts are given.
template <class Collection>
com::Instance<Collection>* MakeCollection(com::Ptr<IDispatch>* held, std::initializer_list<IPerformanceRecord*> add) {
  com::Instance<Collection>* collection = nullptr;
  EXPECT_EQ(com::Instance<Collection>::Create(&collection), S_OK);
  collection->QueryInterface(IID_IDispatch, held->OutVoid());
  for (IPerformanceRecord* element : add) collection->Add(element);
  return collection;
}

TYPED_TEST(EveryCollection, ItemTakesSixteenAndThirtyTwoBitPositionsAndNothingElse) {
  auto records = Records({10, 11, 12});
  com::Ptr<IDispatch> held;
  MakeCollection<TypeParam>(&held, {records[0].get(), records[1].get(), records[2].get()});
  LateBoundCaller caller(held.get());

  Variant count;
  ASSERT_EQ(caller.Get("Count", &count), S_OK);
  EXPECT_EQ(count.get()->lVal, 3);
  for (const Variant& index : {Variant::Int16(1), Variant::Int32(1), Int16WithNoise(1)}) {
    Variant item, by_default;
    ASSERT_EQ(caller.Method("Item", {index}, &item), S_OK);
    EXPECT_EQ(NumberOf(*item.get()), 11);
    ASSERT_EQ(caller.Default({index}, &by_default), S_OK) << "collection(1) in a script";
    EXPECT_EQ(NumberOf(*by_default.get()), 11);
  }
  Variant first;
  ASSERT_EQ(caller.Method("Item", {Variant::Int32(0)}, &first), S_OK);
  EXPECT_EQ(NumberOf(*first.get()), 10);

  LONG one = 1;
  const std::vector<std::pair<const char*, Variant>> refused = {
      {"a name", Variant::Text("11")},       {"a negative 32-bit index", Variant::Int32(-1)},
      {"a negative 16-bit index", Variant::Int16(-1)}, {"the count", Variant::Int32(3)},
      {"past the end", Variant::Int32(1000)}, {"a double", Variant::Double(1.0)},
      {"a by-reference value", ByReference(&one)},     {"an unsigned value", Variant::UInt32(1)},
      {"no value", Variant()},                        {"the largest 32-bit index", Variant::Int32(0x7FFFFFFF)},
  };
  for (const auto& [what, index] : refused) {
    Variant item;
    ExpectRefused(caller, caller.Method("Item", {index}, &item), what);
    EXPECT_EQ(item.get()->vt, VT_EMPTY) << what;
  }
}

TYPED_TEST(EveryCollection, AnEmptyCollectionCountsZeroAndYieldsNothing) {
  com::Ptr<IDispatch> held;
  MakeCollection<TypeParam>(&held, {});
  LateBoundCaller caller(held.get());
  Variant count, item;
  ASSERT_EQ(caller.Get("Count", &count), S_OK);
  EXPECT_EQ(count.get()->lVal, 0);
  ExpectRefused(caller, caller.Method("Item", {Variant::Int32(0)}, &item), "0 of none");
  EXPECT_EQ(WalkedNumbers(caller), std::vector<LONG>{});
}

TYPED_TEST(EveryCollection, ForEachWalksInAddOrderAndAnEarlierEnumeratorOutlivesClear) {
  com::Ptr<IDispatch> held;
  com::Instance<TypeParam>* collection = nullptr;
  com::Ptr<IEnumVARIANT> before_clear;
  {
    auto records = Records({1, 2, 3});
    collection = MakeCollection<TypeParam>(&held, {records[2].get(), records[0].get(), records[1].get()});
  }
  std::optional<LateBoundCaller> caller(std::in_place, held.get());
  EXPECT_EQ(WalkedNumbers(*caller), (std::vector<LONG>{3, 1, 2}));
  before_clear = EnumeratorOf(*caller);

  collection->Clear();
  {
    auto records = Records({7});
    collection->Add(records[0].get());
  }
  Variant count;
  ASSERT_EQ(caller->Get("Count", &count), S_OK);
  EXPECT_EQ(count.get()->lVal, 1) << "rebuilt in place";
  EXPECT_EQ(WalkedNumbers(*caller), std::vector<LONG>{7});
  caller.reset();
  held.Reset();  // the enumerator holds no reference to the collection, only to the elements

  // Three elements fetched two at a time: the short second fetch says S_FALSE.
  VARIANT items[2];
  ULONG fetched = 0;
  ASSERT_TRUE(before_clear);
  ASSERT_EQ(before_clear->Next(2, items, &fetched), S_OK);
  ASSERT_EQ(fetched, 2u);
  std::vector<LONG> old = {NumberOf(items[0]), NumberOf(items[1])};
  VariantClear(&items[0]);
  VariantClear(&items[1]);
  ASSERT_EQ(before_clear->Next(2, items, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 1u);
  old.push_back(NumberOf(items[0]));
  VariantClear(&items[0]);
  EXPECT_EQ(old, (std::vector<LONG>{3, 1, 2}));
  EXPECT_EQ(before_clear->Next(1, items, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 0u);
  EXPECT_EQ(NumberedRecord::alive, 3) << "the old elements live only in the enumerator";
}

template <class Collection>
class DispatchCollection : public CollectionsFixture {};
using QueryingCollections = ::testing::Types<CTargets, CDevices, CACLRules, CNetworkInterfaces, CVTLSlots>;
TYPED_TEST_SUITE(DispatchCollection, QueryingCollections);

TYPED_TEST(DispatchCollection, AddSkipsAnObjectWithoutDispatchOrNoObject) {
  com::Ptr<IPlain> plain;
  Make<PlainObject>(&plain);
  com::Ptr<IDispatch> held;
  auto* collection = MakeCollection<TypeParam>(&held, {});
  collection->Add(plain.get());
  collection->Add(static_cast<IUnknown*>(nullptr));
  LONG count = -1;
  ASSERT_EQ(collection->get_Count(&count), S_OK);
  EXPECT_EQ(count, 0);
}

TEST_F(CollectionsFixture, ObjectCollectionsHandOutDispatchAndTheGenericOneUnknown) {
  auto records = Records({5});
  com::Ptr<IDispatch> devices, pools;
  MakeCollection<CDevices>(&devices, {records[0].get()});
  MakeCollection<CCollection>(&pools, {records[0].get()});
  for (auto [collection, type] : {std::pair{devices.get(), VT_DISPATCH}, std::pair{pools.get(), VT_UNKNOWN}}) {
    Variant item;
    ASSERT_EQ(LateBoundCaller(collection).Method("Item", {Variant::Int16(0)}, &item), S_OK);
    EXPECT_EQ(item.get()->vt, type);
    EXPECT_EQ(NumberOf(*item.get()), 5);
  }
}

TEST_F(CollectionsFixture, NullResultPointersOfEachKind) {
  auto records = Records({1});
  com::Ptr<IDispatch> held_devices, held_pools;
  auto* devices = MakeCollection<CDevices>(&held_devices, {records[0].get()});
  auto* pools = MakeCollection<CCollection>(&held_pools, {records[0].get()});
  const Variant zero = Variant::Int32(0);
  EXPECT_EQ(pools->Item(*zero.get(), nullptr), E_INVALIDARG);
  EXPECT_EQ(pools->get_Count(nullptr), E_POINTER);
  EXPECT_EQ(pools->get__NewEnum(nullptr), E_POINTER);
  EXPECT_EQ(devices->Item(*zero.get(), nullptr), E_POINTER);
  EXPECT_EQ(devices->get_Count(nullptr), E_POINTER);
  EXPECT_EQ(devices->get__NewEnum(nullptr), E_POINTER);
}

TEST_F(CollectionsFixture, ItemWritesOverTheResultWithoutClearingIt) {
  auto records = Records({4});
  com::Ptr<IDispatch> held;
  auto* devices = MakeCollection<CDevices>(&held, {records[0].get()});
  VARIANT result;
  VariantInit(&result);
  result.vt = VT_I4;
  result.lVal = 99;
  const Variant zero = Variant::Int32(0);
  ASSERT_EQ(devices->Item(*zero.get(), &result), S_OK);
  EXPECT_EQ(result.vt, VT_DISPATCH);
  EXPECT_EQ(NumberOf(result), 4);
  VariantClear(&result);
}

TEST_F(CollectionsFixture, PerformanceRecordsKeepTheElementGiven) {
  auto records = Records({8});
  com::Ptr<IDispatch> held;
  auto* performance = MakeCollection<CPerformanceRecords>(&held, {records[0].get()});
  performance->Add(nullptr);
  Variant item;
  ASSERT_EQ(LateBoundCaller(held.get()).Method("Item", {Variant::Int32(0)}, &item), S_OK);
  EXPECT_EQ(item.get()->pdispVal, static_cast<IDispatch*>(records[0].get()));
  LONG count = 0;
  performance->get_Count(&count);
  EXPECT_EQ(count, 1) << "no null element";
}

TEST(IndexLookup, AnAccessRuleIndexOutsideTheListIsAnInvalidArgument) {
  ACLRules rules;
  rules.ParseRules("<response><ACLRule aclId='a' name='first'/><ACLRule aclId='b' name='second'/></response>",
                   LVHostID("SRV", "10.0.0.5", "3261"));
  std::string found;
  auto RuleAt = [&](int32_t index) {
    return LookUpByIndex([&] {
      found = rules.GetRule(index)->GetId();
      return S_OK;
    });
  };
  EXPECT_EQ(RuleAt(1), S_OK);
  EXPECT_EQ(found, "b");
  for (int32_t outside : {2, -1, 1 << 30}) EXPECT_EQ(RuleAt(outside), E_INVALIDARG) << outside;
  EXPECT_EQ(LookUpByIndex([] { return E_FAIL; }), E_FAIL) << "the lookup's own result stands";
}

}  // namespace
}  // namespace lumivanex

// The test program's own module, which the collections and elements hold while they live.
namespace {
com::ModuleDescription Describe() { return {}; }
}  // namespace
LUMIVANE_COM_HOST(Describe)

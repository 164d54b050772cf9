// The references' child lookups, their generic value access with save and rollback, and the
// guard that takes a new element out again.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "mirror_plugin/header/element_interfaces.h"
#include "mirror_plugin/header/header_document.h"
#include "mirror_plugin/header/node_ref_generic.h"
#include "mirror_plugin/header/tests/header_fixture.h"
#include "mirror_plugin/runtime/errno_values.h"
#include "mirror_plugin/runtime/scope_guard.h"
#include "platform/storage_service/plugin_api/name_value.h"

namespace duplane {
namespace {

class NodeRefGeneric : public testing::HeaderFixture {
 protected:
  void SetUp() override {
    testing::HeaderFixture::SetUp();
    const std::vector<ssc::NameValuePair> pairs = {
        {"name", "d1"}, {"plugin", "ImagePlugin"}, {"file", "D:\\img\\d1.img"}, {"size", "1024"}};
    ASSERT_EQ(document_.CreateFromParameters("C:\\d1.lvdsk", pairs.data(),
                                             static_cast<uint32_t>(pairs.size())),
              0);
    ASSERT_EQ(document_.Save(), 0);
    node_ = document_.GetNamedNode("ImagePlugin", false);
    ASSERT_FALSE(node_.empty());
  }
  // The next saves of the header fail: its temporary file's place is taken by a folder.
  void FailSaves() { std::filesystem::create_directory(Host("d1.lvdsk.tmp")); }
  void LetSaves() { std::filesystem::remove(Host("d1.lvdsk.tmp")); }
  // The header as the file holds it now.
  uint32_t SavedNumber(const char* name) {
    HeaderDocument saved;
    EXPECT_EQ(saved.Open("C:\\d1.lvdsk", true), 0);
    return saved.GetNamedNode("ImagePlugin", false).GetChild(name).GetNumber();
  }

  HeaderDocument document_;
  HeaderNodeRef node_;
};

TEST_F(NodeRefGeneric, ChildLookups) {
  errno = 0;
  EXPECT_TRUE(node_.GetOrAddChild("").empty());
  EXPECT_EQ(errno, errno_value::kInvalid);
  EXPECT_TRUE(node_.GetChild(nullptr).empty());
  EXPECT_EQ(errno, errno_value::kInvalid);
  EXPECT_TRUE(node_.GetChild("counter").empty());
  HeaderNodeRef counter = node_.GetOrAddChild("counter");
  ASSERT_FALSE(counter.empty());
  EXPECT_FALSE(node_.GetChild("counter").empty());
  EXPECT_TRUE(node_.GetSnapshotsNode().empty());
  node_.GetOrAddChild("snapshots");
  EXPECT_FALSE(node_.GetSnapshotsNode().empty());
  // Added, not saved.
  HeaderDocument saved;
  ASSERT_EQ(saved.Open("C:\\d1.lvdsk", true), 0);
  EXPECT_TRUE(saved.GetNamedNode("ImagePlugin", false).GetChild("counter").empty());

  ASSERT_EQ(counter.Remove(), 0);
  EXPECT_TRUE(counter.empty());
  errno = 0;
  EXPECT_EQ(counter.Remove(), -1);
  EXPECT_EQ(errno, errno_value::kFault);
}

TEST_F(NodeRefGeneric, FailedSavesLeaveTheOldValue) {
  HeaderNodeRef counter = node_.GetOrAddChild("counter");
  ASSERT_EQ(counter.SetNumber(7), 0);
  FailSaves();
  EXPECT_EQ(counter.SetNumber(8), -1);
  EXPECT_EQ(counter.GetNumber(), 7u);
  EXPECT_EQ(counter.SetValue<HeaderValue>(uint64_t{9}, &HeaderValue::GetUInt64,
                                          &HeaderValue::SetUInt64),
            -1);
  EXPECT_EQ(counter.GetValue<HeaderValue>(&HeaderValue::GetUInt64, uint64_t{0}), 7u);
  LetSaves();
  ASSERT_EQ(counter.SetValue<HeaderValue>(uint64_t{9}, &HeaderValue::GetUInt64,
                                          &HeaderValue::SetUInt64),
            0);
  EXPECT_EQ(SavedNumber("counter"), 9u);
  errno = 0;
  EXPECT_EQ(HeaderNodeRef().GetValue<HeaderValue>(&HeaderValue::GetUInt64, uint64_t{42}), 42u);
  EXPECT_EQ(errno, errno_value::kFault);
}

TEST_F(NodeRefGeneric, DeferredValuesAreNotSavedNorRolledBack) {
  HeaderNodeRef counter = node_.GetOrAddChild("counter");
  ASSERT_EQ(counter.SetNumber(1), 0);
  counter.SetDeferred(true);
  ASSERT_EQ(counter.SetValue<HeaderValue>(uint64_t{5}, &HeaderValue::GetUInt64,
                                          &HeaderValue::SetUInt64),
            0);
  EXPECT_EQ(SavedNumber("counter"), 1u);
  FailSaves();
  EXPECT_NE(document_.Save(), 0);  // the owner's later save fails ...
  EXPECT_EQ(counter.GetNumber(), 5u);  // ... and the value stays
  LetSaves();
  ASSERT_EQ(document_.Save(), 0);
  EXPECT_EQ(SavedNumber("counter"), 5u);
}

TEST_F(NodeRefGeneric, NodeGuardTakesTheNewElementOutUnlessDismissed) {
  {
    HeaderNodeRef added = node_.GetOrAddChild("kept");
    auto guard = MakeNodeGuard(added);
    guard.Dismiss();
  }
  {
    HeaderNodeRef added = node_.GetOrAddChild("dropped");
    auto guard = MakeNodeGuard(added);
  }
  EXPECT_FALSE(node_.GetChild("kept").empty());
  EXPECT_TRUE(node_.GetChild("dropped").empty());
}

}  // namespace
}  // namespace duplane

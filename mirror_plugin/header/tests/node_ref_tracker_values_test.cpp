// The values the change tracker keeps under a device's replication element: 64-bit and text
// values with save and rollback, removals that stay done when the save fails, and the failures
// of references without an element.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "mirror_plugin/header/element_interfaces.h"
#include "mirror_plugin/header/header_document.h"
#include "mirror_plugin/header/node_ref_generic.h"
#include "mirror_plugin/header/tests/header_fixture.h"
#include "mirror_plugin/runtime/errno_values.h"
#include "platform/storage_service/plugin_api/name_value.h"

namespace duplane {
namespace {

class NodeRefTrackerValues : public testing::HeaderFixture {
 protected:
  void SetUp() override {
    testing::HeaderFixture::SetUp();
    const std::vector<ssc::NameValuePair> pairs = {
        {"name", "d1"}, {"plugin", "ImagePlugin"}, {"file", "D:\\img\\d1.img"}, {"size", "1024"}};
    ASSERT_EQ(document_.CreateFromParameters("C:\\d1.lvdsk", pairs.data(),
                                             static_cast<uint32_t>(pairs.size())),
              0);
    storage_ = document_.GetStorageByLun(0, false);
    storage_.SetDeferred(false);
    replication_ = storage_.AddReplicationService();
    ASSERT_FALSE(replication_.empty());
    replication_.SetDeferred(false);
    ASSERT_EQ(document_.Save(), 0);
  }
  // The next saves of the header fail: its temporary file's place is taken by a folder.
  void FailSaves() { std::filesystem::create_directory(Host("d1.lvdsk.tmp")); }
  // The replication element as the header file holds it now.
  HeaderNodeRef Saved(HeaderDocument& saved) {
    EXPECT_EQ(saved.Open("C:\\d1.lvdsk", true), 0);
    return saved.GetStorageByLun(0, false).GetReplication();
  }

  HeaderDocument document_;
  HeaderNodeRef storage_;
  HeaderNodeRef replication_;
};

TEST_F(NodeRefTrackerValues, ValuesAreSavedAtOnceAndPutBackWhenTheSaveFails) {
  HeaderNodeRef entry_point = replication_.GetOrAddChild("entry_point");
  HeaderNodeRef number = replication_.GetOrAddChild("number");
  ASSERT_EQ(entry_point.SetInt64(0x123456789ABLL), 0);
  ASSERT_EQ(number.SetNumber(7), 0);
  {
    HeaderDocument saved;
    HeaderNodeRef replication = Saved(saved);
    EXPECT_EQ(replication.GetChild("entry_point").GetInt64(), 0x123456789ABLL);
    EXPECT_EQ(replication.GetChild("number").GetNumber(), 7u);
  }
  FailSaves();
  errno = 0;
  EXPECT_EQ(entry_point.SetInt64(-5), -1);
  EXPECT_NE(errno, 0);
  EXPECT_EQ(entry_point.GetInt64(), 0x123456789ABLL);
  EXPECT_EQ(number.SetNumber(8), -1);
  EXPECT_EQ(number.GetNumber(), 7u);
}

TEST_F(NodeRefTrackerValues, ReferencesWithoutAnElement) {
  HeaderNodeRef none;
  errno = 1234;
  EXPECT_EQ(none.SetInt64(5), 0);  // an absent value is no failure of the caller's
  EXPECT_EQ(errno, 1234);

  struct Case {
    const char* what;
    int (*call)(HeaderNodeRef&);
    int expected_errno;
  };
  const Case cases[] = {
      {"GetInt64", [](HeaderNodeRef& r) { return int(r.GetInt64()); }, errno_value::kFault},
      {"GetUInt16", [](HeaderNodeRef& r) { return int(r.GetUInt16()); }, errno_value::kFault},
      {"GetChild", [](HeaderNodeRef& r) { return int(!r.GetChild("x").empty()); },
       errno_value::kFault},
      {"GetStateChild", [](HeaderNodeRef& r) { return int(!r.GetStateChild().empty()); },
       errno_value::kFault},
      {"RemoveChild", [](HeaderNodeRef& r) { return r.RemoveChild("x") + 1; },
       errno_value::kFault},
      {"RemoveMounted", [](HeaderNodeRef& r) { return r.RemoveMounted() + 1; },
       errno_value::kFault},
  };
  for (const Case& c : cases) {
    errno = 0;
    EXPECT_EQ(c.call(none), 0) << c.what;
    EXPECT_EQ(errno, c.expected_errno) << c.what;
  }
  errno = 0;
  EXPECT_TRUE(replication_.GetChild("").empty());
  EXPECT_EQ(errno, errno_value::kInvalid);
  EXPECT_FALSE(replication_.GetChild("").deferred());
  EXPECT_EQ(replication_.RemoveChild(""), -1);
  EXPECT_EQ(errno, errno_value::kInvalid);
}

TEST_F(NodeRefTrackerValues, RemovalsAreSavedAndStayDoneWhenTheSaveFails) {
  ASSERT_EQ(replication_.GetOrAddChild("state").SetNumber(2), 0);
  ASSERT_EQ(replication_.GetOrAddChild("freezed").SetInt64(1700000000), 0);
  EXPECT_EQ(replication_.GetStateChild().GetNumber(), 2u);
  ASSERT_EQ(replication_.RemoveChild("state"), 0);
  {
    HeaderDocument saved;
    HeaderNodeRef replication = Saved(saved);
    EXPECT_TRUE(replication.GetStateChild().empty());
    EXPECT_EQ(replication.GetChild("freezed").GetInt64(), 1700000000);
  }
  errno = 0;
  EXPECT_EQ(replication_.RemoveChild("state"), -1);
  EXPECT_EQ(errno, errno_value::kNoEntry);

  FailSaves();
  EXPECT_EQ(replication_.RemoveChild("freezed"), -1);
  EXPECT_TRUE(replication_.GetChild("freezed").empty());
}

TEST_F(NodeRefTrackerValues, JournalEntryTextsWithUndoAndDeferredSaving) {
  BrokenDownTime when{};
  when.tm_year = 126;
  when.tm_mday = 1;
  HeaderNodeRef entry = replication_.AddSnapshot(storage_, "C:\\j\\d1_CBT_Journal_a1B2c3.lvcbt",
                                                 &when);
  ASSERT_FALSE(entry.empty());
  ASSERT_EQ(entry.SetTextValue<SnapshotElement>("nightly", &SnapshotElement::GetTitle,
                                                &SnapshotElement::SetTitle),
            0);
  EXPECT_EQ(std::string(entry.GetTitle().c_str()), "nightly");
  errno = 0;
  EXPECT_EQ(entry.SetTextValue<SnapshotElement>(nullptr, &SnapshotElement::GetDescription,
                                                &SnapshotElement::SetDescription),
            -1);
  EXPECT_EQ(errno, errno_value::kInvalid);

  FailSaves();
  EXPECT_EQ(entry.SetTextValue<SnapshotElement>("weekly", &SnapshotElement::GetTitle,
                                                &SnapshotElement::SetTitle),
            -1);
  EXPECT_EQ(std::string(entry.GetTitle().c_str()), "nightly");
  // A text that was absent is absent again after the undo.
  EXPECT_EQ(entry.SetTextValue<SnapshotElement>("first", &SnapshotElement::GetDescription,
                                                &SnapshotElement::SetDescription),
            -1);
  EXPECT_TRUE(entry.GetDescription().empty());

  // Deferred: the element changes, the file is not written (a save would fail here).
  entry.SetDeferred(true);
  EXPECT_EQ(entry.SetName("C:\\j\\d1_CBT_Journal_zzzzzz.lvcbt"), 0);
  EXPECT_EQ(std::string(entry.GetText().c_str()), "C:\\j\\d1_CBT_Journal_zzzzzz.lvcbt");
  std::filesystem::remove(Host("d1.lvdsk.tmp"));
  HeaderDocument saved;
  HeaderNodeList entries;
  ASSERT_EQ(Saved(saved).ListServiceSnapshots(entries), 0);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(std::string(entries[0].GetText().c_str()), "C:\\j\\d1_CBT_Journal_a1B2c3.lvcbt");
}

TEST_F(NodeRefTrackerValues, TheDeviceNameOfTheDocument) {
  std::string name = "old";
  ASSERT_EQ(document_.GetDeviceName(&name), 0);
  EXPECT_EQ(name, "d1");
  HeaderDocument closed;
  errno = 0;
  EXPECT_EQ(closed.GetDeviceName(&name), -1);
  EXPECT_EQ(errno, errno_value::kFault);
  EXPECT_TRUE(name.empty());
}

}  // namespace
}  // namespace duplane

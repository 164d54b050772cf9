// A device's snapshots as the snapshot manager reads them from a "getSnapshotsInfo" reply: every
// value of one snapshot, its display status, its offsets and location, and the forest of
// parents and children.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/model/snapshot.h"
#include "foundation/xml/document.h"
#include "foundation/xml/element.h"

namespace {

// Each call parses into its own local document, so the returned snapshot must not depend on the
// document after construction.
SharedPtr<SnapShot> Read(const std::string& children) {
  xml::XmlDocument document;
  document.Create();
  // An EXPECT, because the fatal ASSERT macros of gtest only work in functions that return void.
  // The children text is printed to tell which case failed to parse.
  EXPECT_TRUE(document.LoadXml("<snapshot>" + children + "</snapshot>")) << children;
  return SharedPtr<SnapShot>(new SnapShot(document.GetRoot()));
}

TEST(SnapshotManagerModel, AnEmptySnapshotElementIsATopLevelSnapshotWithNothingSet) {
  const SharedPtr<SnapShot> empty = Read("");
  EXPECT_EQ(empty->GetId(), 0);
  EXPECT_EQ(empty->GetParentId(), 0);
  EXPECT_EQ(empty->GetName(), "");
  EXPECT_FALSE(empty->IsInProgress());
  EXPECT_TRUE(empty->IsLocal());
  EXPECT_FALSE(empty->IsProtected());
  EXPECT_EQ(GetSnapshotStatus(empty), SnapShot::kNormal);
  // An empty pointer is accepted and has the normal status, so callers need no check of their own.
  EXPECT_EQ(GetSnapshotStatus({}), SnapShot::kNormal);
}

TEST(SnapshotManagerModel, EveryValueIsTheTextOfItsChildElement) {
  // The last two elements are decoys: "id2" and "ID" must not disturb the value read from "id".
  const SharedPtr<SnapShot> s = Read(
      "<id>7</id><name>n</name><parent>3</parent><date>1700000000</date><description>d</description>"
      "<filename>C:\\Snap\\s1.rez</filename><serialid>SN</serialid><cpmapoffset>99</cpmapoffset>"
      "<timestamp>ts</timestamp><type>8</type><lastErr>5</lastErr><lastErrOpType>2</lastErrOpType>"
      "<mountedAsDevice>dev9</mountedAsDevice><Location>replica</Location><Flags>1</Flags>"
      "<id2>ignored</id2><ID>8</ID>");
  EXPECT_EQ(s->GetId(), 7) << "names are matched case-sensitively";
  EXPECT_EQ(s->GetParentId(), 3);
  EXPECT_EQ(s->GetDate(), "1700000000");
  EXPECT_EQ(s->GetFileName(), "C:\\Snap\\s1.rez");
  EXPECT_EQ(s->GetSerialId(), "SN");
  EXPECT_EQ(s->GetOffset(), "99");
  EXPECT_EQ(s->GetTimestamp(), "ts");
  EXPECT_EQ(s->GetType(), 8);
  EXPECT_EQ(s->GetLastError(), 5);
  EXPECT_EQ(s->GetLastErrorOperation(), 2);
  EXPECT_EQ(s->GetMountedAsDevice(), "dev9");
  // "replica" in Location makes the snapshot not local, and the value 1 in Flags makes it
  // protected.
  EXPECT_FALSE(s->IsLocal());
  EXPECT_TRUE(s->IsProtected());
  EXPECT_EQ(s->GetTypeText(), "") << "the reply gives the type as a number only";
  // Ids use the full unsigned 32-bit range. 4106607296 is above the largest signed value,
  // 2147483647, and 4294967295 is the largest id that fits. One more, 4294967296, reads as 0, the
  // same as a snapshot without an id.
  EXPECT_EQ(Read("<id>4106607296</id><parent>4294967295</parent>")->GetId(), 4106607296u) << "a mirror's ids";
  EXPECT_EQ(Read("<id>4106607296</id><parent>4294967295</parent>")->GetParentId(), 4294967295u);
  EXPECT_EQ(Read("<id>4294967296</id>")->GetId(), 0u) << "no id";
}

TEST(SnapshotManagerModel, StateProgressAndFlagsGiveTheDisplayStatus) {
  struct Case {
    const char* children;
    bool inProgress;
    int status;
  };
  // A known state (1, 2 or 3) decides the status before the flags do: state 2 with flag 4 is
  // failed, not mounted. An unknown state such as 9 leaves it to the flags, where 4 means mounted
  // and 2 mounting; 6 holds both and counts as mounted. Progress is separate: state 1 implies it
  // even against an explicit "no", while "yes" alone leaves the status normal.
  const Case cases[] = {
      {"<state>1</state>", true, SnapShot::kCreating},
      {"<inprogress>yes</inprogress><state>0</state>", true, SnapShot::kNormal},
      {"<inprogress>TRUE</inprogress>", true, SnapShot::kNormal},
      {"<inprogress>maybe</inprogress>", false, SnapShot::kNormal},
      {"<inprogress>no</inprogress><state>1</state>", true, SnapShot::kCreating},
      {"<state>2</state><Flags>4</Flags>", false, SnapShot::kFailed},
      {"<state>3</state>", false, SnapShot::kDeleting},
      {"<Flags>6</Flags>", false, SnapShot::kMounted},
      {"<Flags>2</Flags>", false, SnapShot::kMounting},
      {"<Flags>1</Flags>", false, SnapShot::kNormal},
      {"<state>9</state><Flags>4</Flags>", false, SnapShot::kMounted},
      {"<state>x</state>", false, SnapShot::kNormal},
  };
  for (const Case& c : cases) {
    const SharedPtr<SnapShot> s = Read(c.children);
    EXPECT_EQ(s->IsInProgress(), c.inProgress) << c.children;
    EXPECT_EQ(GetSnapshotStatus(s), c.status) << c.children;
  }
}

TEST(SnapshotManagerModel, TheOffsetComesFromTheMapOffsetElseTheSnapshotOffset) {
  struct Case {
    const char* children;
    const char* offset;
    const char* second;
  };
  // A map offset with text wins and leaves the second part empty; an empty one counts as absent.
  // The snapshot offset is split at colons, so "12:34:56" gives "12" and "34" and the rest is
  // dropped. Without a colon the whole text is the first part, and ":9" has an empty first part.
  const Case cases[] = {
      {"<SnapshotOffset>12:34</SnapshotOffset>", "12", "34"},
      {"<cpmapoffset></cpmapoffset><SnapshotOffset>12:34:56</SnapshotOffset>", "12", "34"},
      {"<SnapshotOffset>77</SnapshotOffset>", "77", ""},
      {"<cpmapoffset>5</cpmapoffset><SnapshotOffset>12:34</SnapshotOffset>", "5", ""},
      {"<SnapshotOffset>:9</SnapshotOffset>", "", "9"},
  };
  for (const Case& c : cases) {
    const SharedPtr<SnapShot> s = Read(c.children);
    EXPECT_EQ(s->GetOffset(), c.offset) << c.children;
    EXPECT_EQ(s->GetOffsetSecond(), c.second) << c.children;
  }
}

TEST(SnapshotManagerModel, OnlyNoLocationOrLocalInAnyCaseIsLocal) {
  for (const char* local : {"", "local", "LOCAL", "Local"}) {
    EXPECT_TRUE(Read(std::string("<Location>") + local + "</Location>")->IsLocal()) << local;
  }
  // The text is compared whole, without trimming, so "local " with its trailing blank is not
  // local.
  for (const char* remote : {"replica", "remote", "local "}) {
    EXPECT_FALSE(Read(std::string("<Location>") + remote + "</Location>")->IsLocal()) << remote;
  }
}

std::string Snapshot(int id, int parent) {
  return "<snapshot><id>" + std::to_string(id) + "</id><parent>" + std::to_string(parent) + "</parent></snapshot>";
}

// Keeps the order of the list, so the comparisons below check the order of the children as well as
// which ones are there.
std::vector<uint32_t> Ids(const std::vector<SharedPtr<SnapShot>>& list) {
  std::vector<uint32_t> ids;
  for (const SharedPtr<SnapShot>& s : list) ids.push_back(s->GetId());
  return ids;
}

TEST(SnapshotManagerModel, ParentsGatherTheirChildrenAndAnUnknownParentDropsTheSnapshot) {
  SnapShotsTree tree;
  // Snapshot 1 is the only root, with 2 and 3 below it; 4 hangs under 2 and 5 under 3. Snapshot 6
  // names parent 99, which is not in the reply, so it is left out instead of becoming a root.
  tree.Load("<response><is_device_busy>3</is_device_busy><snapshots>" + Snapshot(1, 0) + Snapshot(2, 1) +
            Snapshot(3, 1) + Snapshot(4, 2) + Snapshot(5, 3) + Snapshot(6, 99) + "</snapshots></response>");
  // Has to stop the test on failure, because the next line takes the first root without checking.
  ASSERT_EQ(Ids(tree.GetRoots()), std::vector<uint32_t>{1});
  const SharedPtr<SnapShot> one = tree.GetRoots()[0];
  EXPECT_EQ(Ids(one->GetChildren()), (std::vector<uint32_t>{2, 3}));
  EXPECT_EQ(Ids(tree.FindById(2)->GetChildren()), std::vector<uint32_t>{4});
  EXPECT_EQ(Ids(tree.FindById(3)->GetChildren()), std::vector<uint32_t>{5});
  EXPECT_EQ(tree.FindById(6).Get(), nullptr);
  EXPECT_EQ(tree.FindById(99).Get(), nullptr);
  // Compares the pointers: searching from the tree and from a parent must reach the same object,
  // not an equal copy.
  EXPECT_EQ(one->FindChildById(5).Get(), tree.FindById(5).Get());
  EXPECT_EQ(one->FindChildById(1).Get(), nullptr) << "only descendants";
  EXPECT_EQ(tree.FindById(4)->GetDeviceBusy(), 3);
  // The list starts with snapshot 4 in it to show that CopyChildren replaces the contents instead
  // of appending. Only direct children are copied, so the result is 2 and 3, without 4 and 5.
  std::vector<SharedPtr<SnapShot>> copied{tree.FindById(4)};
  one->CopyChildren(copied);
  EXPECT_EQ(Ids(copied), (std::vector<uint32_t>{2, 3}));
}

TEST(SnapshotManagerModel, ARepliesWithoutSnapshotsGiveAnEmptyTree) {
  // The last reply has a well-formed snapshot under the wrong root element, which is enough for it
  // to be ignored.
  for (const char* reply : {"not xml", "", "<response/>", "<response><is_device_busy>1</is_device_busy></response>",
                            "<other><snapshots><snapshot><id>1</id></snapshot></snapshots></other>"}) {
    // A new tree for each reply, so that nothing can carry over from the one before.
    SnapShotsTree tree;
    EXPECT_TRUE(tree.Load(reply));
    EXPECT_TRUE(tree.GetRoots().empty()) << reply;
  }
}

}  // namespace

// Snapshot records from hand-made "snapshot" elements of a snapshot list.
#include <gtest/gtest.h>

#include <string>

#include "automation/model/records/snapshot.h"
#include "automation/model/records/tests/xml_fragment.h"

namespace {

using lumivanex::CLVSnapShot;

// Uses EXPECT because a fatal ASSERT cannot be used in a function that returns a value. After a
// failed load the test goes on with whatever the record holds. The attribute values are written in
// single quotes and so cannot contain one.
CLVSnapShot Load(const std::string& attributes) {
  CLVSnapShot snapshot;
  EXPECT_TRUE(snapshot.Load(Element("<snapshot " + attributes + "/>")));
  return snapshot;
}

TEST(SnapshotRecord, ReadsEveryAttribute) {
  const CLVSnapShot snapshot = Load(
      "id='7' name='s1' parent='3' date='1425719100' description='d' filename='f.img' type='2' "
      "serialid='S' cpmapoffset='512' timestamp='t' state='0' Flags='4' lastErr='-5'");
  EXPECT_EQ(snapshot.GetId(), 7u);
  EXPECT_EQ(snapshot.GetName(), "s1");
  EXPECT_EQ(snapshot.GetParentId(), 3);
  EXPECT_EQ(snapshot.GetDate(), "1425719100");
  EXPECT_EQ(snapshot.GetDescription(), "d");
  EXPECT_EQ(snapshot.GetFileName(), "f.img");
  EXPECT_EQ(snapshot.GetType(), 2);
  // The type's text is its number in digits, not a word.
  EXPECT_EQ(snapshot.GetTypeText(), "2");
  EXPECT_EQ(snapshot.GetSerialId(), "S");
  EXPECT_EQ(snapshot.GetOffset(), "512");
  EXPECT_EQ(snapshot.GetTimestamp(), "t");
  EXPECT_EQ(snapshot.GetFlags(), 4);
  EXPECT_EQ(snapshot.GetLastError(), -5);
  EXPECT_FALSE(snapshot.IsInProgress());

  // An element without attributes still loads: numbers read as 0 and texts as empty.
  const CLVSnapShot empty = Load("");
  EXPECT_EQ(empty.GetId(), 0u);
  EXPECT_EQ(empty.GetName(), "");
  EXPECT_EQ(empty.GetOffset(), "");
  EXPECT_FALSE(empty.IsInProgress());
  CLVSnapShot busy;
  busy.SetDeviceBusy(1);
  EXPECT_EQ(busy.GetDeviceBusy(), 1);
}

// A node answers its snapshot list as name=value lines, which the reply transform makes into
// records of child elements; identifiers use all 32 bits either way.
TEST(SnapshotRecord, ReadsChildElementsAndIdentifiersAboveTheSignedRange) {
  CLVSnapShot lines;
  ASSERT_TRUE(lines.Load(Element("<snapshot><id>2298396079</id><name>before</name><description>first one"
                                 "</description><date>0</date><Flags>4</Flags><type>1</type><state>1</state>"
                                 "</snapshot>")));
  // 2298396079 lies above 2147483647, the largest signed 32-bit value, so reading the id through a
  // signed type would spoil it.
  EXPECT_EQ(lines.GetId(), 2298396079u);
  EXPECT_EQ(lines.GetName(), "before");
  EXPECT_EQ(lines.GetDescription(), "first one");
  EXPECT_EQ(lines.GetFlags(), 4);
  EXPECT_EQ(lines.GetType(), 1);
  EXPECT_TRUE(lines.IsInProgress()) << "state 1";
  // The largest 32-bit value, 2 to the power of 32 minus 1, is still an ordinary id.
  EXPECT_EQ(Load("id='4294967295' name='top'").GetId(), 4294967295u);
  // The attribute wins over a child of the same name.
  CLVSnapShot both;
  ASSERT_TRUE(both.Load(Element("<snapshot name='attribute'><name>child</name><id>x</id></snapshot>")));
  EXPECT_EQ(both.GetName(), "attribute");
  EXPECT_EQ(both.GetId(), 0u) << "an identifier that is no number";
}

// An offset in cpmapoffset wins, and an empty one counts as missing. The fallback takes the text
// before the colon, so "1048576:4096" gives "1048576". With ":" there is no part to take and the
// text comes back whole.
TEST(SnapshotRecord, OffsetFallsBackToTheFirstPartOfSnapshotOffset) {
  const struct {
    const char* attributes;
    const char* offset;
  } cases[] = {{"cpmapoffset='' SnapshotOffset='1048576:4096'", "1048576"},
               {"SnapshotOffset='1048576:4096'", "1048576"},
               {"cpmapoffset='9' SnapshotOffset='1048576:4096'", "9"},
               {"SnapshotOffset=':'", ":"},
               {"cpmapoffset='' SnapshotOffset=''", ""}};
  for (const auto& c : cases) EXPECT_EQ(Load(c.attributes).GetOffset(), c.offset) << c.attributes;
}

// Either sign is enough: a flag of "yes" or "true" in any letter case, or a state of exactly 1. A
// flag of "no" does not cancel state 1, and state 2 alone does not count as running.
TEST(SnapshotRecord, InProgressFromTheFlagOrTheState) {
  const struct {
    const char* attributes;
    bool inProgress;
  } cases[] = {{"state='1'", true},
               {"inprogress='no' state='1'", true},
               {"inprogress='yes' state='0'", true},
               {"inprogress='TRUE'", true},
               {"inprogress='no' state='2'", false},
               {"state='0'", false}};
  for (const auto& c : cases) {
    EXPECT_EQ(Load(c.attributes).IsInProgress(), c.inProgress) << c.attributes;
  }
}

}  // namespace

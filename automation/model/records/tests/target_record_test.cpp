// Target records from hand-made "Target" elements: the keys, the LUN entries by position and the
// shared device and permission arrays.
#include <gtest/gtest.h>

#include <string>

#include "automation/model/records/target.h"
#include "automation/model/records/tests/xml_fragment.h"

namespace {

using lumivanex::CreateTargetFromXml;
using lumivanex::LVHostID;
using lumivanex::ParsePermission;

// Each group is a TargetLun and the three nodes after it. These are read by position and not by
// name, which is why made-up tags such as "e" and "a" work: the first is the identifier, the third
// ends up in text4.
constexpr char kTwoGroups[] =
    "<TargetName>target1</TargetName><TargetLun>0</TargetLun><e>E1</e><a>A</a><b>B</b>"
    "<TargetLun>1</TargetLun><e>E2</e><c>C</c><d>D</d>";

// An empty name counts like a missing one, and a missing element also gives null.
TEST(TargetRecord, NeedsATargetName) {
  for (const char* text : {"<Target><TargetAlias>a</TargetAlias><TargetType>t</TargetType></Target>",
                           "<Target><TargetName/><TargetAlias>a</TargetAlias></Target>"}) {
    EXPECT_EQ(CreateTargetFromXml(Element(text), kHost).Get(), nullptr) << text;
  }
  EXPECT_EQ(CreateTargetFromXml(xml::XmlElement(), kHost).Get(), nullptr);
}

TEST(TargetRecord, ReadsEveryKeyAndTheClusteredFlag) {
  auto target = CreateTargetFromXml(
      Element("<Target><TargetName>target1</TargetName><TargetAlias>al</TargetAlias>"
              "<clustered>Yes</clustered><DeviceName>d</DeviceName><TargetId>7</TargetId>"
              "<TargetLuns>0-x</TargetLuns><TargetDevices>d</TargetDevices>"
              "<TargetType>iscsi</TargetType><PE_Eui64Id>EE</PE_Eui64Id></Target>"),
      kHost);
  ASSERT_NE(target.Get(), nullptr);
  EXPECT_EQ(target->GetName(), "target1");
  EXPECT_EQ(target->GetAlias(), "al");
  EXPECT_TRUE(target->IsClustered());
  EXPECT_EQ(target->GetDeviceName(), "d");
  EXPECT_EQ(target->GetTargetId(), "7");
  // The LUN text is kept as received. "0-x" is not checked or split.
  EXPECT_EQ(target->GetTargetLuns(), "0-x");
  EXPECT_EQ(target->GetTargetDevices(), "d");
  EXPECT_EQ(target->GetType(), "iscsi");
  EXPECT_EQ(target->GetEui64Id(), "EE");
  EXPECT_EQ(target->GetHostID().GetKey(), kHost.GetKey());
  EXPECT_TRUE(target->IsNameEqual("TARGET1"));
  EXPECT_FALSE(target->IsSameTarget({}));
  // Keys that have a field of their own do not show up again as parameters, so TargetName cannot
  // be found there.
  EXPECT_EQ(target->GetParameterCount(), 0);
  EXPECT_EQ(target->GetParameter("TargetName"), "");
  std::string name = "x", value = "y";
  // Index 0 is already out of range here. Both outputs are cleared, so the caller's old "x" and
  // "y" do not survive.
  target->GetParameterAt(0, name, value);
  EXPECT_EQ(name + value, "");

  // The flag is true for "Yes" above; a number such as 2 and an empty text are both false.
  for (const char* flag : {"2", ""}) {
    auto other = CreateTargetFromXml(
        Element(std::string("<Target><TargetName>t</TargetName><clustered>") + flag +
                "</clustered></Target>"),
        kHost);
    EXPECT_FALSE(other->IsClustered()) << flag;
  }
}

// An entry needs all three following nodes. The third TargetLun has two or none after it and is
// left out, while the second group, in the row with the empty tail, ends exactly at the last child
// and still counts.
TEST(TargetRecord, EachTargetLunWithThreeFollowingNodesIsAnEntry) {
  const struct {
    std::string tail;
    std::size_t entries;
  } cases[] = {{"<TargetType>x</TargetType>", 2},
               {"", 2},
               {"<TargetLun>2</TargetLun><e>E3</e><f/>", 2},
               {"<TargetLun>2</TargetLun>", 2}};
  for (const auto& c : cases) {
    auto target = CreateTargetFromXml(
        Element(std::string("<Target>").append(kTwoGroups).append(c.tail).append("</Target>")), kHost);
    ASSERT_NE(target.Get(), nullptr);
    ASSERT_EQ(target->GetLuns().size(), c.entries) << c.tail;
    EXPECT_EQ(target->GetLuns()[0]->lun, "0");
    EXPECT_EQ(target->GetLuns()[0]->eui64Id, "E1");
    EXPECT_EQ(target->GetLuns()[0]->text4, "B");
    EXPECT_EQ(target->GetLuns()[1]->lun, "1");
    EXPECT_EQ(target->GetLuns()[1]->eui64Id, "E2");
  }
  auto typed = CreateTargetFromXml(
      Element(std::string("<Target>").append(kTwoGroups).append("<TargetType>x</TargetType></Target>")), kHost);
  // The groups do not swallow what follows them: a TargetType after the last one is still read as
  // the target's type.
  EXPECT_EQ(typed->GetType(), "x");
  EXPECT_EQ(typed->GetLunByEui64Id("E2"), "1");
  EXPECT_EQ(typed->GetLunByEui64Id("e1"), "") << "identifiers are compared exactly";

  auto twice = CreateTargetFromXml(
      Element("<Target><TargetName>t</TargetName><TargetLun>3</TargetLun><e>E</e><a/><b/>"
              "<TargetLun>4</TargetLun><e>E</e><a/><b/></Target>"),
      kHost);
  // Two entries share the identifier E, and the first in document order wins.
  EXPECT_EQ(twice->GetLunByEui64Id("E"), "3");
  auto lower = CreateTargetFromXml(
      Element("<Target><TargetName>t</TargetName><targetlun>3</targetlun><e>E</e><a/><b/>"
              "</Target>"),
      kHost);
  EXPECT_TRUE(lower->GetLuns().empty()) << "the LUN child's name is case-sensitive";
}

TEST(TargetRecord, ArraysAreSharedByEveryHolder) {
  auto target = CreateTargetFromXml(Element("<Target><TargetName>t</TargetName></Target>"), kHost);
  // Taken before anything is added, to show that the getter hands out the target's own array and
  // not a copy.
  auto devices = target->GetDevices();
  target->AddDevice({});
  auto permission = ParsePermission(
      Element("<Permission><Id>1</Id><chapLocalName>User</chapLocalName></Permission>"));
  target->AddPermission(permission);
  target->AddPermission({});
  // Adding a null device changed nothing, and the null permission above is ignored in the same
  // way, which keeps null entries out of both arrays.
  EXPECT_TRUE(devices->empty());
  EXPECT_EQ(target->GetPermissions()->size(), 1u);
  EXPECT_TRUE(target->HasPermission("user"));
  // The look-up goes by local name in any letter case and returns the very record that was added.
  EXPECT_EQ(target->FindPermission("USER").Get(), permission.Get());
  EXPECT_EQ(target->FindPermission("other").Get(), nullptr);
  auto seen = target->GetPermissions();
  // Clearing empties the shared array in place instead of putting a new one there, so a list
  // fetched earlier is emptied as well. Code that needs a lasting list must copy it.
  target->ClearPermissions();
  EXPECT_TRUE(seen->empty());
}

}  // namespace

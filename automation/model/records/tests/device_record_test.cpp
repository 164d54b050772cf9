// Device records from hand-made "Device" elements, alone and with their target's LUN lists.
#include <gtest/gtest.h>

#include <string>

#include "automation/model/records/device.h"
#include "automation/model/records/target.h"
#include "automation/model/records/tests/xml_fragment.h"

namespace {

using lumivanex::CreateDeviceFromXml;
using lumivanex::CreateTargetFromXml;
using lumivanex::Device;
using lumivanex::LVHostID;
using lumivanex::TargetTable;

const LVHostID kHost("SRV", "10.0.0.5", "3261");

// A missing name, an empty name element and an invalid element each give no record.
TEST(DeviceRecord, NeedsANameAndKeepsEveryChildWithAText) {
  EXPECT_EQ(CreateDeviceFromXml(Element("<Device><DeviceType>img</DeviceType></Device>"), kHost)
                .Get(),
            nullptr);
  EXPECT_EQ(CreateDeviceFromXml(Element("<Device><DeviceName/></Device>"), kHost).Get(), nullptr);
  EXPECT_EQ(CreateDeviceFromXml(xml::XmlElement(), kHost).Get(), nullptr);

  auto device = CreateDeviceFromXml(
      Element("<Device><DeviceName>disk1</DeviceName><Size>10</Size><Size>20</Size>"
              "<DeviceId/><!-- note --><DeviceType>Vorlanset</DeviceType></Device>"),
      kHost);
  ASSERT_NE(device.Get(), nullptr);
  EXPECT_EQ(device->GetName(), "disk1");
  EXPECT_EQ(device->GetParam("Size"), "20") << "the later child wins";
  EXPECT_EQ(device->GetDeviceId(), "") << "an empty child stores nothing";
  // Looks into the map itself, because GetParam returns an empty text both for an absent key and
  // for an empty value.
  EXPECT_EQ(device->GetParameters()->count("DeviceId"), 0u);
  EXPECT_EQ(device->GetParam("devicename"), "") << "names are case-sensitive";
  EXPECT_EQ(device->GetParam(""), "");
  EXPECT_EQ(device->GetDeviceType(), "Vorlanset");
  EXPECT_EQ(device->GetHostID().GetKey(), kHost.GetKey());
  EXPECT_EQ(device->GetLun(), "");
  EXPECT_EQ(device->GetTypeText(), "");
  EXPECT_EQ(device->GetTypeNumber(), 0);
}

// An absent state and an unreadable one differ: no element gives 3, while "abc" gives 0. Leading
// blanks and a sign are accepted, text after the digits is ignored, and a number too large for 32
// bits stops at INT32_MAX.
TEST(DeviceRecord, StateIsTheLeadingNumberOrThreeWhenAbsent) {
  const struct {
    const char* state;
    int32_t expected;
  } cases[] = {{nullptr, 3}, {"2abc", 2}, {"abc", 0}, {" -4", -4}, {"99999999999", INT32_MAX}};
  for (const auto& c : cases) {
    std::string text = "<Device><DeviceName>d</DeviceName>";
    // A null state leaves the element out altogether, which an empty text would not do.
    if (c.state != nullptr) text += std::string("<state>") + c.state + "</state>";
    auto device = CreateDeviceFromXml(Element(text + "</Device>"), kHost);
    ASSERT_NE(device.Get(), nullptr);
    EXPECT_EQ(device->GetState(), c.expected) << (c.state ? c.state : "absent");
  }
}

TEST(DeviceRecord, TakesItsLunFromTheTargetThatListsIt) {
  // Holds two independent sources of a LUN. TargetLuns and TargetDevices are paired by position,
  // so dev2 goes with "1-y". The "TargetLun" child and the three nodes after it form an entry with
  // LUN 7 and identifier E2; A and B are there because an entry needs three following nodes.
  auto target = CreateTargetFromXml(
      Element("<Target><TargetName>iqn.t1</TargetName><TargetLuns>0-x,1-y</TargetLuns>"
              "<TargetDevices>dev1,dev2</TargetDevices><TargetLun>7</TargetLun><Eui>E2</Eui>"
              "<A/><B/></Target>"),
      kHost);
  ASSERT_NE(target.Get(), nullptr);
  // The key differs in case from the target name in the device elements, so the lookup must not
  // depend on case. The other entry holds a null target.
  TargetTable targets{{"IQN.T1", target}, {"other", {}}};

  auto device = CreateDeviceFromXml(
      Element("<Device><DeviceName>DEV2</DeviceName><Eui64Id>E2</Eui64Id>"
              "<TargetName>iqn.t1</TargetName></Device>"),
      kHost, &targets);
  ASSERT_NE(device.Get(), nullptr);
  // "DEV2" matches "dev2", the second device, and the second LUN text "1-y" gives the part before
  // the dash.
  EXPECT_EQ(device->GetLun(), "1");
  // The LUN id comes from the other source: identifier E2 selects the entry whose LUN is 7.
  EXPECT_EQ(device->GetLunId(), "7");

  // Children are handled in document order and the target name triggers the lookup, so the device
  // name and the identifier must come before it. Here both follow, and neither LUN is found.
  auto early = CreateDeviceFromXml(
      Element("<Device><TargetName>iqn.t1</TargetName><DeviceName>dev2</DeviceName>"
              "<Eui64Id>E2</Eui64Id></Device>"),
      kHost, &targets);
  ASSERT_NE(early.Get(), nullptr);
  EXPECT_EQ(early->GetLun(), "") << "the name after the target name was not read yet";
  EXPECT_EQ(early->GetLunId(), "");

  auto unlisted = CreateDeviceFromXml(
      Element("<Device><DeviceName>dev3</DeviceName><TargetName>iqn.t1</TargetName></Device>"),
      kHost, &targets);
  EXPECT_EQ(unlisted->GetLun(), "");
}

TEST(DeviceRecord, SetLunFromTargetNeedsAnEntryAtTheDevicesPosition) {
  auto device = CreateDeviceFromXml(Element("<Device><DeviceName>b</DeviceName></Device>"), kHost);
  // "b" is second in the device list, but the LUN list has one entry.
  device->SetLunFromTarget("4-x", "a,b");
  EXPECT_EQ(device->GetLun(), "") << "the LUN list has no second entry";
  device->SetLunFromTarget("", "b");
  EXPECT_EQ(device->GetLun(), "");
  // "b" matches "B" at the second position, so "3-abc" is used and gives "3".
  device->SetLunFromTarget("4-x,3-abc", "a,B");
  EXPECT_EQ(device->GetLun(), "3");
  device->SetLunFromTarget("9", "c");
  EXPECT_EQ(device->GetLun(), "3") << "no position matches: unchanged";
}

TEST(DeviceRecord, UpdateSharesTheOtherParametersAndDropsTheLunIdWithoutATarget) {
  auto device = CreateDeviceFromXml(
      Element("<Device><DeviceName>d</DeviceName><TargetName>t</TargetName></Device>"), kHost);
  device->SetLunFromTarget("5", "d");
  device->SetLunId("5");
  // An empty pointer makes Update do nothing, so the LUN id set above survives.
  device->Update({});
  EXPECT_EQ(device->GetLunId(), "5");

  // The empty TargetName stores no parameter, so after the update the device has no target, and
  // that is what drops its LUN id.
  auto fresh = CreateDeviceFromXml(
      Element("<Device><DeviceName>d</DeviceName><TargetName/><Size>9</Size></Device>"),
      LVHostID("", "10.9.9.9", "1"));
  device->Update(fresh);
  EXPECT_EQ(device->GetParam("Size"), "9");
  // Both records now hold the same map, not equal copies, so a change made through one shows in
  // the other.
  EXPECT_EQ(device->GetParameters().Get(), fresh->GetParameters().Get());
  EXPECT_EQ(device->GetLunId(), "");
  // The LUN and the host belong to the record and not to the shared parameters, so the update
  // leaves them as they were.
  EXPECT_EQ(device->GetLun(), "5");
  EXPECT_EQ(device->GetHostID().GetAddress(), "10.0.0.5");
}

TEST(DeviceRecord, NameFromReplyTakesTheFirstDevice) {
  EXPECT_EQ(lumivanex::GetDeviceNameFromReply(
                "<response><Device><DeviceName>a</DeviceName></Device>"
                "<Device><DeviceName>b</DeviceName></Device></response>"),
            "a");
  // The bodies fail at different stages: no text, no device, a device without a name, truncated
  // XML, and a device under the wrong root.
  for (const char* body : {"", "<response/>", "<response><Device/></response>", "<resp",
                           "<other><Device><DeviceName>a</DeviceName></Device></other>"}) {
    EXPECT_EQ(lumivanex::GetDeviceNameFromReply(body), "") << body;
  }
}

}  // namespace

/*
 * Checks targets as read from XML and as changed afterwards through their lists of devices,
 * permissions and initiators. TargetFromXml gives each test a target of its own, and NamedDevice
 * makes the device entries to add, remove or refresh. The list tests also hold on to returned
 * entries, because it matters whether the target keeps the same object or swaps it. Empty pointers
 * and elements are passed in along the way to fix what the model does with them.
 */
#include "console/model/target.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/model/tests/model_fixtures.h"
#include "foundation/xml/document.h"

namespace {

using model_testing::Parse;

SharedPtr<Target> TargetFromXml(const std::string& text) {
  xml::XmlDocument document;
  return CreateTargetFromXml(Parse(document, text));
}

// Sets only the parameters that the list tests look at; the state is a text here and is read back
// as a number.
SharedPtr<Device> NamedDevice(const std::string& name, const std::string& state = "0") {
  SharedPtr<Device> device(new Device());
  device->SetParameter("DeviceName", name);
  device->SetParameter("state", state);
  return device;
}

TEST(TargetFactory, ReadsTheTargetElement) {
  const SharedPtr<Target> target = TargetFromXml(
      "<Target><TargetName>iqn.2026-12.local.lumivane:t1</TargetName><TargetAlias>one</TargetAlias>"
      "<clustered>yes</clustered><DeviceName>imagefile1</DeviceName><TargetId>7</TargetId>"
      "<TargetLuns>0-a,1-b</TargetLuns><TargetDevices>imagefile1,imagefile2</TargetDevices></Target>");
  ASSERT_NE(target.Get(), nullptr);
  EXPECT_EQ(target->GetName(), "iqn.2026-12.local.lumivane:t1");
  EXPECT_EQ(target->GetAlias(), "one");
  EXPECT_TRUE(target->IsClustered());
  EXPECT_EQ(target->GetDeviceNameText(), "imagefile1");
  EXPECT_EQ(target->GetTargetId(), "7");
  EXPECT_EQ(target->GetLunsText(), "0-a,1-b");
  EXPECT_EQ(target->GetDevicesText(), "imagefile1,imagefile2");
  // Values from the element have their own getters and are not in the parameter map, so the count
  // stays 0 and "TargetName" is not found there. Likewise the device names remain plain text: no
  // device entries are made from them.
  EXPECT_EQ(target->GetParameterCount(), 0);
  EXPECT_EQ(target->GetParameter("TargetName"), "");
  EXPECT_EQ(target->GetDevice(0), nullptr);
  // An index outside the list gives a null pointer, whether it is negative or past the end.
  EXPECT_EQ(target->GetPermission(-1), nullptr);

  struct Case {
    const char* text;
    bool made;
    bool clustered;
  };
  // A target is made only if it has a non-empty name; an alias does not stand in for it. An
  // unrecognised "clustered" text reads as false.
  const Case cases[] = {
      {"<Target><TargetName>t</TargetName></Target>", true, false},
      {"<Target><TargetName>t</TargetName><clustered>maybe</clustered></Target>", true, false},
      {"<Target><TargetName>t</TargetName><clustered>1</clustered></Target>", true, true},
      {"<Target><TargetName></TargetName></Target>", false, false},
      {"<Target><TargetAlias>t</TargetAlias></Target>", false, false},
  };
  for (const Case& c : cases) {
    const SharedPtr<Target> made = TargetFromXml(c.text);
    // Stops the test on a mismatch, since the check below goes through the pointer.
    ASSERT_EQ(made.Get() != nullptr, c.made) << c.text;
    if (c.made) {
      EXPECT_EQ(made->IsClustered(), c.clustered) << c.text;
    }
  }
  EXPECT_EQ(CreateTargetFromXml(xml::XmlElement()).Get(), nullptr);
}

TEST(TargetNames, TargetsIgnoreCaseInitiatorsDoNot) {
  const SharedPtr<Target> target = TargetFromXml("<Target><TargetName>IQN.A:T</TargetName></Target>");
  EXPECT_TRUE(target->IsNamed("iqn.a:t"));
  EXPECT_TRUE(target->IsSameTarget(TargetFromXml("<Target><TargetName>iqn.a:t</TargetName></Target>")));
  EXPECT_FALSE(target->IsSameTarget({}));
  const SharedPtr<Initiator> initiator(new Initiator("iqn.x:Host"));
  EXPECT_TRUE(initiator->IsNamed("iqn.x:Host"));
  // One letter in another case makes a different initiator, while the target above matches in
  // either case.
  EXPECT_FALSE(initiator->IsNamed("iqn.x:host"));
  EXPECT_FALSE(initiator->IsSameInitiator(SharedPtr<Initiator>(new Initiator("IQN.X:HOST"))));
  EXPECT_FALSE(initiator->IsSameInitiator({}));
}

TEST(TargetLists, DevicesAreRemovedAndRefreshedInPlace) {
  const SharedPtr<Target> target = TargetFromXml("<Target><TargetName>t</TargetName></Target>");
  EXPECT_EQ(target->AddDevice({}).Get(), nullptr);
  // AddDevice returns the entry, which is kept here to check later that the list still holds this
  // very object.
  const SharedPtr<Device> kept = target->AddDevice(NamedDevice("b"));
  target->AddDevice(NamedDevice("A"));
  target->AddDevice(NamedDevice("a"));
  ASSERT_EQ(target->GetDeviceCount(), 3);
  // This device was never added, so removal has to go by name rather than by object. The list is
  // b, A, a; both spellings match "A" and go, leaving only b. The two stand side by side, so
  // neither may be skipped when the first is taken out.
  const SharedPtr<Device> other = NamedDevice("A");
  target->RemoveDevice(other.Get());
  ASSERT_EQ(target->GetDeviceCount(), 1) << "both neighbours of that name go";
  target->RemoveDevice(nullptr);
  EXPECT_EQ(target->GetDevice(0), kept.Get());

  // "B" matches the entry "b" without case. The entry keeps its identity but takes over the
  // parameter map of the new device, so from then on a change made through one shows in the other.
  const SharedPtr<Device> fresh = NamedDevice("B", "5");
  fresh->SetParameter("size", "4");
  target->RefreshDevice(fresh);
  EXPECT_EQ(target->GetDevice(0), kept.Get()) << "the entry object stays";
  // The size parameter counts units of 1 << 20, so "4" gives 4194304.
  EXPECT_EQ(kept->GetSize(), 4u << 20);
  EXPECT_EQ(kept->GetParameters().Get(), fresh->GetParameters().Get()) << "one shared map";
  // No entry has this name, so nothing is refreshed or added, and the state stays at the 5 taken
  // from the earlier refresh.
  target->RefreshDevice(NamedDevice("nobody", "9"));
  EXPECT_EQ(kept->GetState(), 5);

  // An empty permission is ignored, as the count of 1 after the next call shows.
  target->AddPermission({});
  target->AddPermission(SharedPtr<Permission>(new Permission("1", "t", CHAPAuthenticationDescriptor("Chap1", "secret123456", "", ""))));
  EXPECT_EQ(target->GetPermissionCount(), 1);
  // Permissions are looked up by the CHAP local name, without case.
  EXPECT_TRUE(target->HasPermission("chap1"));
  EXPECT_EQ(target->GetPermission(0)->GetCHAPParameters().GetLocalName(), "Chap1");
  target->ClearPermissions();
  EXPECT_FALSE(target->HasPermission("chap1"));
}

TEST(TargetInitiators, LoadedFromTheReply) {
  struct Case {
    const char* reply;
    std::vector<std::string> names;
  };
  // Each InitiatorName child of a "response" root gives an entry in order, even an empty one, and
  // other elements are skipped.
  const Case cases[] = {
      {"<response><InitiatorName>iqn.a</InitiatorName><InitiatorName></InitiatorName>"
       "<Other>x</Other><InitiatorName>iqn.b</InitiatorName></response>",
       {"iqn.a", "", "iqn.b"}},
      {"<response/>", {}},
      {"<reply><InitiatorName>iqn.a</InitiatorName></reply>", {}},
      {"not xml <", {}},
      {"", {}},
  };
  for (const Case& c : cases) {
    const SharedPtr<Target> target = TargetFromXml("<Target><TargetName>t</TargetName></Target>");
    // The old entry must be gone after every load, including replies that cannot be parsed: the
    // list is replaced, not added to.
    target->AddInitiator(SharedPtr<Initiator>(new Initiator("stale")));
    target->LoadInitiators(c.reply);
    std::vector<std::string> names;
    for (const SharedPtr<Initiator>& i : *target->GetInitiators()) names.push_back(i->GetName());
    EXPECT_EQ(names, c.names) << c.reply;
  }
  xml::XmlDocument document;
  // Here an empty element gives no initiator, whereas loading a reply keeps an entry with an empty
  // name.
  EXPECT_EQ(CreateInitiatorFromXml(Parse(document, "<InitiatorName/>")).Get(), nullptr);
  EXPECT_EQ(CreateInitiatorFromXml(Parse(document, "<InitiatorName>iqn.c</InitiatorName>"))->GetName(), "iqn.c");
}

}  // namespace

// The mirrored-device object over records made here: which partner nodes its parameters name,
// the channels each partner shows, and the members that only forward to the device it holds.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "automation/model/records/tests/xml_fragment.h"
#include "automation/objects/devices/ha_device_object.h"
#include "automation/objects/network/network_interface_object.h"

namespace lumivanex {
namespace {

using Parameters = std::vector<std::pair<std::string, std::string>>;

// Writes the pairs as child elements in the order given, so a case can put node 2's parameters
// before node 1's. Names and values go into the XML unescaped: a `<` or `&` in a case would change
// the fragment's structure instead of reaching the record as text.
com::Ptr<com::Instance<CHADevice>> Mirror(const Parameters& parameters) {
  std::string text = "<Device><DeviceName>mirror</DeviceName><DeviceType>Du Plane</DeviceType>";
  for (const auto& [name, value] : parameters) text.append("<" + name + ">" + value + "</" + name + ">");
  com::Instance<CHADevice>* made = nullptr;
  // EXPECT_EQ because an ASSERT_ macro returns without a value and does not compile in a function
  // that gives one back.
  EXPECT_EQ(com::Instance<CHADevice>::Create(&made), S_OK);
  com::Ptr<com::Instance<CHADevice>> device(made);
  device->SetDevice(CreateDeviceFromXml(Element(text + "</Device>"), kHost));
  return device;
}

// Node(2, ...) names its parameters ha_partner_node2_target_name, ha_partner_node2_sync_channels
// and ha_partner_node2_heartbeat_channels. An empty argument still makes its element, so it tests
// an empty value; a parameter that is absent altogether needs a list without the node.
Parameters Node(int n, const std::string& target, const std::string& sync, const std::string& heartbeat) {
  const std::string prefix = "ha_partner_node" + std::to_string(n);
  return {{prefix + "_target_name", target}, {prefix + "_sync_channels", sync}, {prefix + "_heartbeat_channels", heartbeat}};
}

// Takes `a` by value, so the caller's list stays whole and one list can serve several cases. The
// parameters of `a` come first, which the case with node 2 listed first depends on.
Parameters Both(Parameters a, const Parameters& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Takes an IDispatch because that is what a collection's item carries, and asks it for IDevice.
// The device under test and the partners in its collection are therefore read the same way.
std::string Text(IDispatch* object, HRESULT (IDevice::*getter)(BSTR*)) {
  com::Ptr<IDevice> device;
  object->QueryInterface(IDevice::kIid, device.OutVoid());
  BSTR text = nullptr;
  EXPECT_EQ((device.get()->*getter)(&text), S_OK);
  return com::Bstr::Adopt(text).Utf8();
}

// The partners' target names, in order.
std::vector<std::string> PartnerTargets(CHADevice& device) {
  com::Ptr<IDevices> partners;
  EXPECT_EQ(device.get_Partners(partners.Out()), S_OK);
  LONG count = 0;
  partners->get_Count(&count);
  std::vector<std::string> names;
  for (LONG i = 0; i < count; ++i) {
    com::Variant item;
    // Positions count from 0. Item takes the index VARIANT by value, hence the [0] on the pointer
    // that get() gives; the temporary lives until the call is over.
    EXPECT_EQ(partners->Item(com::Variant::Int32(i).get()[0], item.get()), S_OK);
    names.push_back(Text(item->pdispVal, &IDevice::get_TargetName));
  }
  return names;
}

// The addresses of a partner's synchronisation channels (`sync`) or heartbeat channels.
std::vector<std::string> Channels(CHADevice& device, size_t partner, bool sync, std::vector<std::string>* masks = nullptr) {
  com::Ptr<IDevices> partners;
  device.get_Partners(partners.Out());
  com::Variant item;
  EXPECT_EQ(partners->Item(com::Variant::Int32(static_cast<int32_t>(partner)).get()[0], item.get()), S_OK);
  // The channel getters are called through IHADevice, so a partner has to answer for that
  // interface too, not just for the IDevice that Text uses.
  com::Ptr<IHADevice> mirror;
  EXPECT_EQ(item->pdispVal->QueryInterface(IHADevice::kIid, mirror.OutVoid()), S_OK);
  com::Ptr<INetworkInterfaces> channels;
  EXPECT_EQ(sync ? mirror->get_SynchronizationChannels(channels.Out()) : mirror->get_HeartbeatChannels(channels.Out()), S_OK);
  LONG count = 0;
  channels->get_Count(&count);
  std::vector<std::string> addresses;
  for (LONG i = 0; i < count; ++i) {
    com::Variant channel;
    channels->Item(com::Variant::Int32(i).get()[0], channel.get());
    com::Ptr<INetworkInterface> nic;
    channel->pdispVal->QueryInterface(INetworkInterface::kIid, nic.OutVoid());
    BSTR address = nullptr, port = nullptr, mask = nullptr, mac = nullptr;
    nic->get_IPAddress(&address);
    nic->get_Port(&port);
    nic->get_SubnetMask(&mask);
    nic->get_MACAddress(&mac);
    // Address and port become one text, so a list entry `address$3260` is expected back as
    // `address:3260`.
    addresses.push_back(com::Bstr::Adopt(address).Utf8() + ":" + com::Bstr::Adopt(port).Utf8());
    const std::string shownMask = com::Bstr::Adopt(mask).Utf8();
    // The channel lists carry an address and a port but no MAC address, so each channel must show
    // an empty one.
    EXPECT_EQ(com::Bstr::Adopt(mac).Utf8(), "");
    if (masks) masks->push_back(shownMask);
  }
  return addresses;
}

// A node whose target name or heartbeat list is empty is left out whole, and the rest close up:
// with node 1 dropped, node 2 is the partner at position 0. A position in the collection is
// therefore not a node number. The order follows the node numbers, not the order of the
// parameters.
TEST(MirroredDeviceObject, OnlyNodesNamedWhollyArePartnersInNodeOrder) {
  const Parameters one = Node(1, "iqn.a", "10.0.0.1$3260", "10.0.1.1$3260");
  const Parameters two = Node(2, "iqn.b", "10.0.0.2$3260", "10.0.1.2$3260");
  const struct {
    const char* what;
    Parameters parameters;
    std::vector<std::string> partners;
  } cases[] = {
      {"node 1 alone", one, {"iqn.a"}},
      {"both", Both(one, two), {"iqn.a", "iqn.b"}},
      {"both, node 2 listed first", Both(two, one), {"iqn.a", "iqn.b"}},
      {"node 1 without heartbeat channels", Both(Node(1, "iqn.a", "10.0.0.1$3260", ""), two), {"iqn.b"}},
      {"node 2 without a target name", Both(one, Node(2, "", "10.0.0.2$3260", "10.0.1.2$3260")), {"iqn.a"}},
      {"none", {}, {}},
  };
  for (const auto& c : cases) {
    auto device = Mirror(c.parameters);
    EXPECT_EQ(PartnerTargets(*device.get()), c.partners) << c.what;
  }
}

// Entries are separated by `;` and their parts by `$`. Of `address$3261$1` the first two parts are
// shown and the `1` is dropped; an entry without a port gives no channel, and empty entries
// between separators are skipped.
TEST(MirroredDeviceObject, APartnerShowsTheChannelsOfItsLists) {
  const struct {
    const char* sync;
    std::vector<std::string> addresses;
  } cases[] = {
      {"10.0.0.1$3260;10.0.0.2$3260", {"10.0.0.1:3260", "10.0.0.2:3260"}},
      {"10.0.0.1$3260$2;10.0.0.2$3261$1", {"10.0.0.1:3260", "10.0.0.2:3261"}},  // further parts ignored
      {"10.0.0.1", {}},
      {";;10.0.0.1$3260;;", {"10.0.0.1:3260"}},
      {"Empty", {}},
  };
  for (const auto& c : cases) {
    auto device = Mirror(Node(1, "iqn.a", c.sync, "10.0.1.1$3260"));
    // A sync list that yields no channel, such as `Empty`, still leaves the partner in place: the
    // text must be there, but need not name a usable channel. Stops here otherwise, since Channels
    // reads the partner at position 0.
    ASSERT_EQ(PartnerTargets(*device.get()).size(), 1u) << c.sync;
    std::vector<std::string> masks;
    EXPECT_EQ(Channels(*device.get(), 0, true, &masks), c.addresses) << c.sync;
    // The mask is not part of the list either; each channel shows this fixed one. For the cases
    // without channels the loop has nothing to check.
    for (const std::string& mask : masks) EXPECT_EQ(mask, "255.255.255.0");
    EXPECT_EQ(Channels(*device.get(), 0, false), std::vector<std::string>{"10.0.1.1:3260"});
  }
}

// Node 1's target name and the device's own TargetName differ, so an answer taken from the wrong
// one would show.
TEST(MirroredDeviceObject, TheDeviceItselfForwardsAndHasNoChannelsOrPartnersOfPartners) {
  auto device = Mirror(Both(Node(1, "iqn.a", "10.0.0.1$3260", "10.0.1.1$3260"), {{"TargetName", "iqn.own"}}));
  com::Ptr<INetworkInterfaces> own;
  ASSERT_EQ(device->get_SynchronizationChannels(own.Out()), S_OK);
  // Starts at -1 so that a get_Count that wrote nothing could not pass for an empty collection;
  // the same holds for the reset further down.
  LONG count = -1;
  own->get_Count(&count);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(Text(static_cast<IHADevice*>(device.get()), &IDevice::get_TargetName), "iqn.own");
  EXPECT_EQ(Text(static_cast<IHADevice*>(device.get()), &IDevice::get_Name), "mirror");

  com::Ptr<IDevices> partners;
  ASSERT_EQ(device->get_Partners(partners.Out()), S_OK);
  com::Variant partner;
  ASSERT_EQ(partners->Item(com::Variant::Int32(0).get()[0], partner.get()), S_OK);
  com::Ptr<IHADevice> mirror;
  ASSERT_EQ(partner->pdispVal->QueryInterface(IHADevice::kIid, mirror.OutVoid()), S_OK);
  com::Ptr<IDevices> none;
  // A partner gives an empty collection and S_OK, not a failure, so a script that walks from
  // partner to partner comes to an end.
  ASSERT_EQ(mirror->get_Partners(none.Out()), S_OK);
  count = -1;
  none->get_Count(&count);
  EXPECT_EQ(count, 0);

  // Null out-pointers: IsSnapshotsSupported leaves the error state, the getters set their text.
  device->SetErrorText("earlier");
  // The order matters: the earlier text has to be in place before this call and is checked before
  // get_Name replaces it.
  EXPECT_EQ(device->get_IsSnapshotsSupported(nullptr), E_POINTER);
  EXPECT_EQ(device->error_text().Utf8(), "earlier");
  EXPECT_EQ(device->get_Name(nullptr), E_POINTER);
  EXPECT_EQ(device->error_text().Utf8(), "% Null pointer passed");
  EXPECT_EQ(device->get_Partners(nullptr), E_POINTER);
}

}  // namespace
}  // namespace lumivanex

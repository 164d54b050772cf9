#include <gtest/gtest.h>

#include <string>

#include "console/model/server_control_interface.h"
#include "console/model/server_network_interfaces.h"

namespace {

std::string Reply(const std::string& value) { return "<response><Value>" + value + "</Value></response>"; }

ZIZPortNumber Port(int value) { return ZIZPortNumber(value); }

TEST(NetworkInterfaces, EntriesFromAddressAndPortTexts) {
  struct Case {
    const char* text;
    const char* shown;
    bool empty;
  };
  const Case cases[] = {
      {"10.0.0.1:3260", "10.0.0.1:3260", false},
      {"10.0.0.2", "10.0.0.2:0", true},
      {"10.0.0.4:0", "10.0.0.4:0", true},
      {"10.0.0.3:70000", "10.0.0.3:0", true},
      {"10.0.0.3:4294970556", "10.0.0.3:0", true},  // never cut to 16 bits (3260)
      {"host:3260", "0.0.0.0:3260", true},
      {"", "0.0.0.0:0", true},
  };
  for (const Case& c : cases) {
    const LumivaneNetworkInterface entry(std::string_view(c.text));
    EXPECT_EQ(entry.GetText(), c.shown) << c.text;
    EXPECT_EQ(entry.IsEmpty(), c.empty) << c.text;
  }
}

TEST(NetworkInterfaces, APortTextOutsideTheRangeKeepsThePortAndSameMeansAddressAndPort) {
  LumivaneNetworkInterface entry(std::string_view("10.0.0.1:3260"));
  for (const char* refused : {"0", "65536", "x", ""}) {
    entry.SetPortText(refused);
    EXPECT_EQ(entry.GetText(), "10.0.0.1:3260") << refused;
  }
  entry.SetPortText("3261");
  EXPECT_EQ(entry.GetText(), "10.0.0.1:3261");
  const SharedPtr<LumivaneNetworkInterface> same(new LumivaneNetworkInterface(std::string_view("10.0.0.1:3261")));
  const SharedPtr<LumivaneNetworkInterface> otherPort(new LumivaneNetworkInterface(std::string_view("10.0.0.1:3260")));
  EXPECT_TRUE(entry.IsSame(same));
  EXPECT_FALSE(entry.IsSame(otherPort));
  EXPECT_FALSE(entry.IsSame({}));
}

TEST(NetworkInterfaces, PortListsFromReplies) {
  LumivaneServerNetworkInterfaces set;
  set.SetPorts(Reply("10.0.0.1:3260,10.0.0.9:3260"),
               Reply("10.0.0.1:3260"),
               Reply("10.0.0.1:3260,10.0.0.1:3260,10.0.0.2,,bad:1,10.0.0.3:3261"));
  EXPECT_EQ(set.GetListenPortsText(), "10.0.0.1:3260,10.0.0.3:3261") << "repeats and empties dropped";
  EXPECT_EQ(set.GetNoListenPortsText(), "10.0.0.1:3260");
  EXPECT_EQ(set.GetActivePortCount(), 2);
  const WWTIPAddress first("10.0.0.1");
  EXPECT_TRUE(set.HasNoListenPort(first, Port(3260)));
  EXPECT_TRUE(set.IsActiveOrNoListenPort(WWTIPAddress("10.0.0.9"), Port(3260)));
  EXPECT_FALSE(set.IsActiveOrNoListenPort(WWTIPAddress("10.0.0.3"), Port(3261)));
  EXPECT_TRUE(set.HasActivePort(LumivaneNetworkInterface(first, Port(3260))))
      << "the same pair may be active and no-listen";

  set.SetPorts(Reply(""), "<response/>", "not xml");
  EXPECT_EQ(set.GetListenPortCount() + set.GetNoListenPortCount() + set.GetActivePortCount(), 0);

  set.AddListenPort(WWTIPAddress("10.0.0.1"), Port(3260));
  set.AddListenPort(WWTIPAddress("10.0.0.2"), Port(3261));
  set.AddListenPort(WWTIPAddress("10.0.0.2"), Port(3261));
  set.AddListenPort(WWTIPAddress(), Port(3262));
  set.AddListenPort(WWTIPAddress("10.0.0.4"), ZIZPortNumber());
  EXPECT_EQ(set.GetListenPortsText(), "10.0.0.1:3260,10.0.0.2:3261");
  set.RemoveListenPort(WWTIPAddress("10.0.0.1"), Port(3260));
  set.RemoveListenPort(WWTIPAddress(), Port(3261));
  EXPECT_EQ(set.GetListenPortsText(), "10.0.0.2:3261");
  set.AddNoListenPort(WWTIPAddress("10.0.0.5"), Port(3260));
  EXPECT_TRUE(set.HasNoListenPort(LumivaneNetworkInterface(WWTIPAddress("10.0.0.5"), Port(3260))));
  set.RemoveNoListenPort(WWTIPAddress("10.0.0.5"), Port(3260));
  EXPECT_EQ(set.GetNoListenPortsText(), "");
}

TEST(NetworkInterfaces, InterfacesAndTheDefaultListenPort) {
  LumivaneServerNetworkInterfaces set;
  set.SetInterfaces(Reply("10.0.0.1,bad,10.0.0.1"));
  ASSERT_EQ(set.GetInterfaceCount(), 3) << "duplicates and invalid pieces kept";
  EXPECT_EQ(set.GetInterface(1)->GetText(), "0.0.0.0");
  set.SetInterfaces("<response/>");
  ASSERT_EQ(set.GetInterfaceCount(), 1);
  EXPECT_EQ(set.GetInterface(0)->GetText(), "0.0.0.0");

  struct Case {
    std::string reply;
    int before;
    int after;
  };
  const Case cases[] = {
      {Reply("3261"), 0, 3261},      {Reply("0"), 3261, 3260},   {Reply(""), 3261, 3260},
      {"<response/>", 3261, 3260},   {"garbage", 3261, 3260},    {Reply("70000"), 3262, 3262},
      {Reply("4294970556"), 3262, 3262},  // not cut to 3260
      {Reply("-1"), 3262, 3262},
  };
  for (const Case& c : cases) {
    LumivaneServerNetworkInterfaces fresh;
    if (c.before != 0) fresh.SetDefaultListenPort(Reply(std::to_string(c.before)));
    fresh.SetDefaultListenPort(c.reply);
    EXPECT_EQ(fresh.GetDefaultListenPort().GetPort(), c.after) << c.reply;
  }
}

TEST(ControlInterface, AuthModesClearWhatTheyDoNotUse) {
  struct Case {
    int mode;
    const char* login;
    const char* password;
    const char* chap;  // server name, server secret, client name, client secret
    bool flag;
  };
  const Case cases[] = {
      {0, "", "", "sn/ss/cn/cs", true},
      {1, "root", "pw", "///", false},
      {2, "", "", "sn/ss//", true},
      {3, "root", "pw", "sn/ss/cn/cs", true},
      {7, "root", "pw", "sn/ss/cn/cs", true},
  };
  for (const Case& c : cases) {
    ServerControlInterface control;
    control.SetLogin("root");
    control.SetPassword("pw");
    CHAPAuthenticationDescriptor& chap = control.GetCHAPDescriptor();
    chap.SetLocalName("sn");
    chap.SetLocalSecret("ss");
    chap.SetPeerName("cn");
    chap.SetPeerSecret("cs");
    control.SetCHAPFlag(true);
    control.SetAuthMode(c.mode);
    EXPECT_EQ(control.GetAuthMode(), c.mode);
    EXPECT_EQ(control.GetLogin(), c.login) << c.mode;
    EXPECT_EQ(control.GetPassword(), c.password) << c.mode;
    EXPECT_EQ(chap.GetLocalName() + "/" + chap.GetLocalSecret() + "/" + chap.GetPeerName() + "/" +
                  chap.GetPeerSecret(),
              c.chap)
        << c.mode;
    EXPECT_EQ(control.GetCHAPFlag(), c.flag) << c.mode;
  }
  EXPECT_EQ(ServerControlInterface().GetAuthMode(), ServerControlInterface::kAuthLogin);
}

}  // namespace

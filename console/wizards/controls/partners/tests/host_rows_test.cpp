// What the partner hosts list builds from a host set without a server: the login a set
// describes, and a row's markup, in which every text of a user or a server goes in escaped.
#include <gtest/gtest.h>

#include <string>

#include "console/wizards/controls/partners/control_hosts_list_record.h"
#include "console/wizards/controls/partners/host_parameters.h"

namespace {

// The base set carries both kinds of credentials at once, so each case shows which are picked:
// type "2" takes the chap pair, "1" the user name and password, "0" neither. The peer's pair comes
// along only when mutualCHAP is "true".
TEST(PartnerHostsRows, TheLoginASetDescribes) {
  const HostParameters chap = {{"authenticationType", "2"}, {"chapName", "n"}, {"chapSecret", "s"},
                               {"mutualCHAP", "false"}, {"peerName", "p"}, {"peerSecret", "q"},
                               {"secureChannel", "true"}, {"userName", "u"}, {"password", "w"}};
  // Each variant is a full copy with one key changed, so a different login can only come from that
  // key.
  HostParameters mutual = chap;
  mutual["mutualCHAP"] = "true";
  HostParameters basic = chap;
  basic["authenticationType"] = "1";
  HostParameters anonymous = chap;
  anonymous["authenticationType"] = "0";
  const struct {
    const HostParameters* set;
    HostLoginData login;
  } cases[] = {
      {&chap, {true, "n", "s", false, false, "", ""}},
      {&mutual, {true, "n", "s", true, false, "p", "q"}},
      {&basic, {false, "u", "w", false, false, "", ""}},
      {&anonymous, {false, "", "", false, false, "", ""}},
  };
  for (const auto& c : cases) {
    const HostLoginData login = host_parameters::LoginOf(*c.set);
    const std::string type = host_parameters::ValueOf(*c.set, "authenticationType");
    EXPECT_EQ(login.useChap, c.login.useChap) << type;
    EXPECT_EQ(login.name, c.login.name) << type;
    EXPECT_EQ(login.secret, c.login.secret) << type;
    EXPECT_EQ(login.secureChannel, c.login.secureChannel) << type;
    EXPECT_EQ(login.peerName, c.login.peerName) << type;
    EXPECT_EQ(login.peerSecret, c.login.peerSecret) << type;
  }
  EXPECT_TRUE(host_parameters::IsSecretKey("peerSecret"));
  EXPECT_FALSE(host_parameters::IsSecretKey("peerName"));
}

// The host name is itself a piece of markup. It has to be found in its escaped form and be absent
// in its raw form; otherwise it would become an element of the row.
TEST(PartnerHostsRows, EveryTextOfARowGoesIntoItsMarkupEscaped) {
  ControlHostsListRecord row("<Grid x='1'>", "10.0.0.5", "3261", "a&b", "1", false, true);
  row.BuildMarkup(400, HostRowCaptions{"Address:", "Port:", "Auth<"});
  // BuildMarkup has to run first, since it is what receives the list width and the captions that
  // the searches below look for.
  const std::string& markup = row.GetItem(ControlHostsListRecord::kShownItem)->markup;
  EXPECT_NE(markup.find("&lt;Grid x=&apos;1&apos;&gt;"), std::string::npos) << markup;
  EXPECT_EQ(markup.find("<Grid x="), std::string::npos);
  EXPECT_NE(markup.find("Address: 10.0.0.5 Port: 3261"), std::string::npos);
  EXPECT_NE(markup.find("Auth&lt; a&amp;b"), std::string::npos);
  EXPECT_NE(markup.find("<ColumnDefinition Width='295'/>"), std::string::npos) << "the list's width less 105";

  // Without an address its caption goes too. The search includes the angle brackets on both sides,
  // so it proves that the port stands alone in its element, with no leading space or leftover
  // "Address:".
  ControlHostsListRecord portOnly("h", "", "3260", "", "2", true, false);
  portOnly.BuildMarkup(400, HostRowCaptions{"Address:", "Port:", "Auth:"});
  const std::string& shown = portOnly.GetItem(ControlHostsListRecord::kShownItem)->markup;
  EXPECT_NE(shown.find(">Port: 3260<"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("Auth:"), std::string::npos) << "no authentication line without a text";
  EXPECT_EQ(portOnly.text_color, ControlHostsListRecord::kFixedRowText);
}

}  // namespace

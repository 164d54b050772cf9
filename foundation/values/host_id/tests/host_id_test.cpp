#include "foundation/values/host_id/host_id.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/xml/document.h"
#include "foundation/xml/element.h"

namespace {

struct Parts {
  std::string name;
  std::string address;
  int64_t port;
};

Parts PartsOf(const HostID& host) {
  return {host.GetHostName(), host.GetIPAddressText(), host.GetPort().GetPort()};
}

bool operator==(const Parts& a, const Parts& b) {
  return a.name == b.name && a.address == b.address && a.port == b.port;
}

std::ostream& operator<<(std::ostream& out, const Parts& p) {
  return out << "'" << p.name << "' " << p.address << " " << p.port;
}

TEST(HostIdKey, SeparatesTheHostFromThePort) {
  struct Case {
    HostID host;
    const char* key;
  };
  const Case cases[] = {
      {HostID("10.0.0.5", "3261"), "10.0.0.5:3261"},
      {HostID("srv01", "3261"), "SRV01:3261"},  // the key upper-cases a name
      {HostID("NODE1", "", "3261"), "NODE1:3261"},
      {HostID("NODE13", "", "261"), "NODE13:261"},
      {HostID("name", "10.0.0.5", "3262"), "10.0.0.5:3262"},  // an address wins over a name
      {HostID(), ":0"},  // no address: the (empty) name
  };
  for (const Case& c : cases) EXPECT_EQ(c.host.GetKey(), c.key) << c.host.GetValueText();
  // Joined without a separator these two would share one key ("NODE13261").
  EXPECT_NE(HostID("NODE1", "3261").GetKey(), HostID("NODE13", "261").GetKey());
}

TEST(HostIdIdentity, EqualityByAddressPortAndName) {
  struct Case {
    HostID a;
    HostID b;
    bool equal;
  };
  const Case cases[] = {
      {HostID("NODE1", "10.0.0.5", "3261"), HostID("node-b", "10.0.0.5", "3261"), true},
      {HostID("NODE1", "3261"), HostID("node1", "3261"), true},
      {HostID("NODE1", "3261"), HostID("NODE1", "10.0.0.5", "3261"), false},
      {HostID("NODE1", "10.0.0.5", "3261"), HostID("NODE1", "10.0.0.5", "3262"), false},
      {HostID("NODE1", "", "3261"), HostID("NODE2", "", "3261"), false},
      {EmptyHostID(), HostID(), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.a.IsEqual(c.b), c.equal) << c.a.GetValueText() << " /" << c.b.GetValueText();
    EXPECT_EQ(c.b.IsEqual(c.a), c.equal) << "symmetric";
  }
}

TEST(HostIdIdentity, EmptyAndNameCase) {
  struct Case {
    HostID host;
    bool empty;
  };
  const Case cases[] = {
      {HostID("", "10.0.0.5", "0"), true},
      {HostID("", "10.0.0.5", "3261"), false},
      {HostID("", "", "3261"), true},
      {HostID("n", "", ""), false},
      {EmptyHostID(), true},
  };
  for (const Case& c : cases) EXPECT_EQ(c.host.IsEmpty(), c.empty) << c.host.GetValueText();

  HostID renamed;
  renamed.SetHostName("node1");
  EXPECT_EQ(renamed.GetHostName(), "NODE1");
  const HostID kept("node1", "", "1");
  EXPECT_EQ(kept.GetHostName(), "node1");
  EXPECT_EQ(kept.GetKey().rfind("NODE1", 0), 0u);
}

TEST(HostIdText, DisplayFormsAndTheirParsing) {
  struct Case {
    HostID host;
    const char* display;
    const char* shortText;
    const char* longText;
  };
  const Case cases[] = {
      {HostID("NODE1", "10.0.0.5", "3261"), " NODE1 ( 10.0.0.5 ) : 3261", " 10.0.0.5 : 3261",
       " NODE1 ( 10.0.0.5 ) : 3261"},
      {HostID("10.0.0.5", "3261"), " 10.0.0.5 : 3261", " 10.0.0.5 : 3261", "  ( 10.0.0.5 ) : 3261"},
      {HostID("NODE1", "3261"), " NODE1 : 3261", " NODE1 : 3261", " NODE1 ( 0.0.0.0 ) : 3261"},
      {HostID(), " 0.0.0.0 : 0", "  : 0", "  ( 0.0.0.0 ) : 0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.host.GetValueText(), c.display);
    EXPECT_EQ(c.host.GetShortText(), c.shortText);
    EXPECT_EQ(c.host.GetText(), c.longText);
    EXPECT_TRUE(c.host.IsEqualToText(c.display));
    EXPECT_EQ(c.host.GetTypeName(), "HostId");
  }
  EXPECT_FALSE(HostID("NODE1", "3261").IsEqualToText(" node1 : 3261")) << "exact, with case";

  struct Parse {
    const char* text;
    Parts parsed;  // from a value whose port was 99
  };
  const Parse parses[] = {
      {" NODE1 ( 10.0.0.5 ) : 3261", {"NODE1", "10.0.0.5", 3261}},
      {" node1 : 3261", {"node1", "0.0.0.0", 3261}},  // the case is kept
      {" 10.0.0.5 : 3261", {"", "10.0.0.5", 3261}},
      {" NODE1 ( word ) : 3261", {"NODE1 ( word )", "0.0.0.0", 3261}},
      {" NODE1 ( 10.0.0.5 : 3261", {"NODE1 ( 10.0.0.5", "0.0.0.0", 3261}},
      {"no colon here", {"", "0.0.0.0", 99}},
      {": 3261", {"", "0.0.0.0", 99}},  // the colon first
      {" NODE1 : 0", {"NODE1", "0.0.0.0", 99}},
      {" NODE1 : 70000", {"NODE1", "0.0.0.0", 99}},
      {" NODE1 : 4294970557", {"NODE1", "0.0.0.0", 99}},  // never cut to 16 bits (3261)
      {" NODE1 : -3261", {"NODE1", "0.0.0.0", 99}},
      {"10.0.0.5: 3261", {"10.0.0.", "0.0.0.0", 3261}},  // no blank before the colon
      {"NODE1: 3261", {"NODE", "0.0.0.0", 3261}},
      {"", {"", "0.0.0.0", 99}},
  };
  for (const Parse& p : parses) {
    HostID host("old", "10.9.9.9", "99");
    host.SetValueText(p.text);
    EXPECT_EQ(PartsOf(host), p.parsed) << "'" << p.text << "'";
  }
  EXPECT_EQ(PartsOf(HostID(std::string_view(" NODE1 ( 10.0.0.5 ) : 3261"))),
            (Parts{"NODE1", "10.0.0.5", 3261}));
}

TEST(HostIdXml, RoundTripAndPartialElements) {
  xml::XmlDocument document;
  document.Create("connection");
  const HostID saved("Node-1", "10.0.0.5", "3261");
  ASSERT_TRUE(saved.Save(document.GetRoot()));
  const xml::XmlElement element = document.GetRoot().GetChild(HostID::GetElementName());
  ASSERT_TRUE(element.IsValid()) << document.GetXml();
  EXPECT_EQ(element.GetChildText("ipaddress", ""), "10.0.0.5");
  EXPECT_EQ(element.GetChildText("port", ""), "3261");
  HostID loaded;
  ASSERT_TRUE(loaded.Load(element));
  EXPECT_EQ(PartsOf(loaded), PartsOf(saved)) << "the name keeps its case";
  EXPECT_FALSE(HostID().Save(xml::XmlElement()));

  struct Case {
    const char* xml;
    Parts loaded;  // into a value of "old", 10.9.9.9, 99
  };
  const Case cases[] = {
      {"<HostId><host>n</host></HostId>", {"n", "10.9.9.9", 99}},
      {"<HostId><ipaddress></ipaddress><port>3262</port></HostId>", {"", "10.9.9.9", 3262}},
      {"<HostId><ipaddress>not an address</ipaddress></HostId>", {"", "0.0.0.0", 99}},
      {"<HostId><port>0</port></HostId>", {"", "10.9.9.9", 99}},
      {"<HostId><port>70000</port></HostId>", {"", "10.9.9.9", 99}},
      {"<HostId><port>4294970557</port></HostId>", {"", "10.9.9.9", 99}},  // not 3261
      {"<HostId><port>3263 and more</port></HostId>", {"", "10.9.9.9", 3263}},
      {"<HostId><host><![CDATA[a]]></host><port>x</port></HostId>", {"a", "10.9.9.9", 99}},
  };
  for (const Case& c : cases) {
    xml::XmlDocument one;
    one.Create();
    ASSERT_TRUE(one.LoadXml(c.xml));
    HostID host("old", "10.9.9.9", "99");
    host.Load(one.GetRoot());
    EXPECT_EQ(PartsOf(host), c.loaded) << c.xml;
  }
  HostID untouched("old", "10.9.9.9", "99");
  EXPECT_FALSE(untouched.Load(xml::XmlElement()));
  EXPECT_EQ(PartsOf(untouched), (Parts{"old", "10.9.9.9", 99}));
}

}  // namespace

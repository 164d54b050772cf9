/*
 * Runs protocol replies through CLVConnectTransformFrom and compares the XML document and the
 * return code with the expected ones. The profile and the command name decide how fields are
 * grouped into elements. The last argument of Transform works both ways: it enters as the name of
 * a result key and comes back as that key's value, so the first test leaves it empty and the
 * second gives it a name.
 */
#include <gtest/gtest.h>

#include <string>

#include "control_client/reply_transform.h"
#include "foundation/xml/document.h"

namespace {

// One reply and the exact document it must give. The cases below fill the members by position, so
// a new member belongs at the end or every case has to change.
struct TransformCase {
  const char* label;
  Profile profile;
  const char* command;
  std::string reply;
  // Compared as one whole string, so element order, CDATA sections and attribute escaping all
  // count. For access rules in automation the fields become attributes, where name=r followed by
  // name=s leaves the single value s.
  const char* xml;  // the document's XML text
  // 0 does not mean that every line was used: in "line without =" the reading stops there, B=2 is
  // dropped and the result is still 0. 3 goes with a field name that XML cannot take, such as 2x;
  // the fields before it stay in the document.
  int result;
};

// An empty line ends the fields, so Ignored=1 in the first case leaves no element. A repeated
// leading field opens a new record: DeviceName=d1, Size=5, DeviceName=d2, Size=7 give two Device
// elements with two children each.
TEST(CLVConnectTransformFrom, RecordsAndFields) {
  // In the slots case "Slot 1=tape,T001" splits at the comma into the type tape and the tape name
  // T001. Slot 2 has no comma and Slot 3 has nothing after it, so both get the placeholder name.
  // ListSlots=2 makes no element and sets no limit: three slots come out.
  const TransformCase cases[] = {
      {"device records", Profile::kConsole, "GetListDevice",
       "200 OK\r\nDeviceName=d1\r\nSize=5\r\nDeviceName=d2\r\nSize=7\r\n\r\nIgnored=1\r\n",
       "<response><Device><DeviceName><![CDATA[d1]]></DeviceName><Size><![CDATA[5]]></Size></Device>"
       "<Device><DeviceName><![CDATA[d2]]></DeviceName><Size><![CDATA[7]]></Size></Device></response>",
       0},
      {"add makes devices in the console only", Profile::kAutomation, "add", "200 OK\r\nDeviceName=d\r\n\r\n",
       "<response><DeviceName><![CDATA[d]]></DeviceName></response>", 0},
      {"add in the console", Profile::kConsole, "add", "200 OK\r\nDeviceName=d\r\n\r\n",
       "<response><Device><DeviceName><![CDATA[d]]></DeviceName></Device></response>", 0},
      {"the mirrored creation's storage device", Profile::kAutomation, "AddDevice",
       "200 OK\r\nDeviceName=Vorlanset1\r\n\r\n",
       "<response><Device><DeviceName><![CDATA[Vorlanset1]]></DeviceName></Device></response>", 0},
      {"the mirrored creation's device", Profile::kAutomation, "createHADevice",
       "200 OK\r\nDeviceName=Duplane1\r\nDeviceId=Duplane1\r\n\r\n",
       "<response><Device><DeviceName><![CDATA[Duplane1]]></DeviceName><DeviceId><![CDATA[Duplane1]]>"
       "</DeviceId></Device></response>",
       0},
      {"blank in a name", Profile::kConsole, "", "200 OK\r\nFree Space=10\r\n\r\n",
       "<response><Free_Space><![CDATA[10]]></Free_Space></response>", 0},
      {"multi-line value", Profile::kConsole, "",
       "200 OK\r\nText=\"one\r\ntwo\r\nthree\"\r\nAfter=x\r\n\r\n",
       "<response><Text><ParamLine><![CDATA[one]]></ParamLine><ParamLine><![CDATA[two]]></ParamLine>"
       "<ParamLine><![CDATA[three]]></ParamLine><After><![CDATA[x]]></After></Text></response>",
       0},
      {"quoted one line, hidden names", Profile::kConsole, "",
       "200 OK\r\nA=\"x y\"\r\n#hidden=\"h\"\r\n_x=\"a\r\nb\"\r\n\r\n",
       "<response><A><![CDATA[x y]]></A></response>", 0},
      {"lone LF stays in a value", Profile::kConsole, "", "200 OK\r\nA=x\ny\r\n\r\n",
       "<response><A><![CDATA[x\ny]]></A></response>", 0},
      {"line without =", Profile::kConsole, "", "200 OK\r\nA=1\r\nnoequals\r\nB=2\r\n\r\n",
       "<response><A><![CDATA[1]]></A></response>", 0},
      {"LF LF after the status line ends", Profile::kConsole, "", "200 OK\n\nA=1\r\n",
       "<response/>", 0},
      {"a plain value runs to the next CR", Profile::kConsole, "", "200 OK\r\nA=1\n\nB=2\r\n\r\n",
       "<response><A><![CDATA[1\n\nB=2]]></A></response>", 0},
      {"invalid field name", Profile::kConsole, "", "200 OK\r\nA=1\r\n2x=3\r\nB=4\r\n\r\n",
       "<response><A><![CDATA[1]]></A></response>", 3},
      {"slots", Profile::kConsole, "vtlListSlots",
       "200 OK\r\nListSlots=2\r\nSlot 1=tape,T001\r\nSlot 2=empty\r\nSlot 3=tape,\r\n\r\n",
       "<response><slot><slotname><![CDATA[Slot_1]]></slotname><slottype><![CDATA[tape]]></slottype>"
       "<tapename><![CDATA[T001]]></tapename></slot><slot><slotname><![CDATA[Slot_2]]></slotname>"
       "<slottype><![CDATA[empty]]></slottype><tapename><![CDATA[<empty>]]></tapename></slot>"
       "<slot><slotname><![CDATA[Slot_3]]></slotname><slottype><![CDATA[tape]]></slottype>"
       "<tapename><![CDATA[<empty>]]></tapename></slot></response>",
       0},
      {"snapshots", Profile::kAutomation, "getSnapshotsInfo", "200 OK\r\nid=1\r\nname=a\r\nid=2\r\n\r\n",
       "<response><snapshots><snapshot><id><![CDATA[1]]></id><name><![CDATA[a]]></name></snapshot>"
       "<snapshot><id><![CDATA[2]]></id></snapshot></snapshots></response>",
       0},
      {"containers and units", Profile::kConsole, "getLumiPackContainer",
       "200 OK\r\nLPContainerPath=c\r\nLUN=0\r\nLUN=1\r\n\r\n",
       "<response><LumiPackContainer><LPContainerPath><![CDATA[c]]></LPContainerPath>"
       "<LUnit><LUN><![CDATA[0]]></LUN></LUnit><LUnit><LUN><![CDATA[1]]></LUN></LUnit>"
       "</LumiPackContainer></response>",
       0},
      {"no containers in automation", Profile::kAutomation, "getLumiPackContainer",
       "200 OK\r\nLPContainerPath=c\r\n\r\n",
       "<response><LPContainerPath><![CDATA[c]]></LPContainerPath></response>", 0},
      {"notification plug-ins", Profile::kConsole, "getListNotificationTypes",
       "200 OK\r\nSymLink=mail\r\nNAME=to\r\nvalue=x\r\n\r\n",
       "<response><NotificationPlugin><SymLink><![CDATA[mail]]></SymLink><property>"
       "<NAME><![CDATA[to]]></NAME><value><![CDATA[x]]></value></property></NotificationPlugin>"
       "</response>",
       0},
      {"access rules as children in the console", Profile::kConsole, "getACL",
       "200 OK\r\naclId=1\r\nname=r\r\n\r\n",
       "<response><ACLRule><aclId><![CDATA[1]]></aclId><name><![CDATA[r]]></name></ACLRule>"
       "</response>",
       0},
      {"access rules as attributes in automation", Profile::kAutomation, "getACL",
       "200 OK\r\nBefore=b\r\naclId=1\r\nname=r\r\nname=s\r\nsource=\"a|<b>\"\r\n"
       "aclId=2\r\n\r\n",
       "<response><Before><![CDATA[b]]></Before><ACLRule aclId=\"1\" name=\"s\" "
       "source=\"a|&lt;b&gt;\"/><ACLRule aclId=\"2\"/></response>",
       0},
      {"a field that is no attribute name", Profile::kAutomation, "getACL",
       "200 OK\r\naclId=1\r\n1x=y\r\nname=r\r\n\r\n",
       "<response><ACLRule aclId=\"1\"/></response>", 3},
      {"default policy as Name and Value in automation", Profile::kAutomation,
       "getDefaultACLPolicy", "200 OK\r\nDefaultAccessPolicy=deny\r\nOther=x\r\n\r\n",
       "<response Name=\"DefaultAccessPolicy\" Value=\"deny\"><DefaultAccessPolicy><![CDATA[deny]]>"
       "</DefaultAccessPolicy><Other><![CDATA[x]]></Other></response>",
       0},
      {"default policy in the console", Profile::kConsole, "getDefaultACLPolicy",
       "200 OK\r\ndefaultAction=deny\r\n\r\n",
       "<response><defaultAction><![CDATA[deny]]></defaultAction></response>", 0},
      {"targets", Profile::kConsole, "GetListTargets", "200 OK\r\nTargetName=iqn.a\r\nAlias=x\r\n\r\n",
       "<response><Target><TargetName><![CDATA[iqn.a]]></TargetName><Alias><![CDATA[x]]></Alias>"
       "</Target></response>",
       0},
  };
  for (const TransformCase& c : cases) {
    // A new document for each case keeps the nodes of one reply out of the next comparison.
    xml::XmlDocument doc;
    // Stays empty because these cases ask for no result key.
    std::string result;
    // EXPECT lets the remaining cases run after a failure, and the label tells which one failed.
    EXPECT_EQ(CLVConnectTransformFrom(c.profile).Transform(c.reply, doc, c.command, result), c.result)
        << c.label;
    EXPECT_EQ(doc.GetXml(), c.xml) << c.label;
  }
}

// The key counts only directly under the root. In the second case DeviceName=d opens a Device,
// Result=Completed becomes its child, and the value comes back empty.
TEST(CLVConnectTransformFrom, ResultKeyIsReadAmongTheRootsOwnChildren) {
  struct Case {
    const char* reply;
    const char* command;
    // Empty when the key is not found: the name passed in must not survive as if it were a value.
    const char* value;
  };
  const Case cases[] = {
      {"200 OK\r\nResult=Completed\r\n\r\n", "", "Completed"},
      {"200 OK\r\nDeviceName=d\r\nResult=Completed\r\n\r\n", "GetListDevice", ""},
      {"200 OK\r\nOther=1\r\n\r\n", "", ""},
  };
  for (const Case& c : cases) {
    xml::XmlDocument doc;
    // Set again on each turn, since Transform overwrites the name with what it found.
    std::string value = "Result";
    CLVConnectTransformFrom(Profile::kConsole).Transform(c.reply, doc, c.command, value);
    EXPECT_EQ(value, c.value) << c.reply;
  }
  xml::XmlDocument doc;
  // The reply does hold Result=x, so only the empty key can explain an empty outcome.
  std::string none;
  CLVConnectTransformFrom(Profile::kConsole).Transform("200 OK\r\nResult=x\r\n\r\n", doc, "", none);
  EXPECT_EQ(none, "") << "no result key, nothing read";
}

}  // namespace

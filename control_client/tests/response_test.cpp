/*
 * Checks how CLVResponse turns a reply into a code, a success verdict, a description and an XML
 * body under both profiles. Text replies take the code from the status line, while replies that
 * begin with an XML declaration take it from the response element. Two tables go through
 * ExpectReplies, which applies the settings before it parses. The other tests cover raw bodies,
 * lookups by path, greetings, buffers with a payload behind the header, change detection across
 * several parses of one object, and cut or malformed input.
 */
#include <gtest/gtest.h>

#include <string>

#include "control_client/response.h"

namespace {

// ok and succeeded are separate because they can differ: 200 OK with "Result=Failed: no space" is
// OK by its code but has not succeeded by its result value.
struct ReplyCase {
  const char* label;
  std::string text;
  // Names the field whose value decides success. When it is empty the code decides, and in
  // automation also a search of the text for failure words.
  const char* resultKey;
  // A further value that the console takes as success: with Pending listed, Pending passes and
  // Running does not. Automation refuses Pending even when it is listed.
  const char* accepted;
  // With Err set, Running passes, although it fails when no marker is given, and "Err 5" is
  // refused.
  const char* marker;
  // 0 goes with a reply that has no leading number, such as hello, and still counts as OK.
  int code;
  bool ok;
  bool succeeded;
  std::string description;
};

void ExpectReplies(Profile profile, const std::vector<ReplyCase>& cases) {
  for (const ReplyCase& c : cases) {
    CLVResponse reply(profile);
    reply.SetResultKey(c.resultKey);
    reply.SetAcceptedStatus(c.accepted);
    reply.SetFailureMarker(c.marker);
    // The empty command name leaves the fields directly under the root, where the result key is
    // looked for.
    reply.Parse(c.text, "");
    EXPECT_EQ(reply.GetCode(), c.code) << c.label;
    EXPECT_EQ(reply.IsOK(), c.ok) << c.label;
    EXPECT_EQ(reply.IsSucceeded(), c.succeeded) << c.label;
    EXPECT_EQ(reply.GetDescription(), c.description) << c.label;
  }
}

TEST(CLVResponseParse, ConsoleReplyForms) {
  const std::string xml = R"(<?xml version="1.0"?>)";
  // Some codes replace the one in the text: an Unknown_command or UnknownCommand field turns 200
  // into 101, with or without a result key, and malformed XML, another root element or invalid
  // UTF-8 gives 103. In an XML reply the result key has no effect, so a Result of Failed still
  // succeeds.
  ExpectReplies(Profile::kConsole, {
      {"status line", "200 OK\r\n\r\n", "", "", "", 200, true, true, ""},
      {"failed result", "200 OK\r\nResult=Failed: no space\r\n\r\n", "Result", "", "", 200, true, false,
       "Failed: no space"},
      {"failure result", "200 OK\r\nResult=Failure x\r\n\r\n", "Result", "", "", 200, true, false,
       "Failure x"},
      {"pending accepted", "200 OK\r\nStatus=Pending\r\n\r\n", "Status", "Pending", "", 200, true, true,
       "Pending"},
      {"running not accepted", "200 OK\r\nStatus=Running\r\n\r\n", "Status", "Pending", "", 200, true,
       false, "Running"},
      {"running bare", "200 OK\r\nStatus=Running\r\n\r\n", "Status", "", "", 200, true, false, "Running"},
      {"running with marker", "200 OK\r\nStatus=Running\r\n\r\n", "Status", "", "Err", 200, true, true,
       "Running"},
      {"marker hit", "200 OK\r\nStatus=Err 5\r\n\r\n", "Status", "", "Err", 200, true, false, "Err 5"},
      {"completed prefix", "200 OK\r\nResult=CompletedWithWarnings\r\n\r\n", "Result", "", "", 200, true,
       true, "CompletedWithWarnings"},
      {"description", "104 busy\r\n\r\nThe device is busy\r\n\r\n", "", "", "", 104, false, false,
       "The device is busy"},
      {"unknown command", "200 OK\r\nUnknown_command=xyz\r\n\r\n", "", "", "", 101, false, false, "xyz"},
      {"unknown plug-in request", "200 OK\r\nUnknownCommand=Failed: operation cannot be completed.\r\n\r\n", "", "",
       "", 101, false, false, "Failed: operation cannot be completed."},
      {"unknown plug-in request under a key", "200 OK\r\nUnknownCommand=Failed: x\r\n\r\n", "SwitchActiveMirror",
       "", "", 101, false, false, "Failed: x"},
      {"no number", "hello\r\n\r\n", "", "", "", 0, true, true, ""},
      {"xml code", xml + R"(<response code="205" desc="x"/>)" "\r\n\r\n", "", "", "", 205, false, false,
       "x"},
      {"xml without code", xml + "<response/>\r\n\r\n", "", "", "", 200, true, true, ""},
      {"xml other root", xml + "<other/>\r\n\r\n", "", "", "", 103, false, false, ""},
      {"xml malformed", xml + "<response code='1'\r\n\r\n", "", "", "", 103, false, false, ""},
      {"not utf-8", "200 OK\r\nDeviceName=a\r\nEui64Id=eui-bad\xff\xfe\r\n\r\n", "", "", "", 103, false, false,
       "the reply is not read: it is not valid UTF-8"},
      {"xml result key ignored", xml + "<response><Result>Failed</Result></response>", "Result", "", "",
       200, true, true, ""},
      {"xml unknown command", xml + "<response><Unknown_command>q</Unknown_command></response>", "", "",
       "", 101, false, false, "q"},
      {"text with declaration", "200 OK\r\n" + xml + "<response><a>1</a></response>", "", "", "", 200,
       true, true, ""},
  });
}

// Automation gives 201 where the console gives 103, and also for a response element without a
// code, which the console reads as 200. A failure word is found without any result key: inside
// quotes the description is the quoted text, otherwise it is the whole line, as in "note=Failure
// here".
TEST(CLVResponseParse, AutomationReplyForms) {
  // Upper case on purpose: the cases built on it are still read as XML, so code 200 and the
  // description "fine" come from the attributes.
  const std::string xml = R"(<?XML version="1.0"?>)";
  ExpectReplies(Profile::kAutomation, {
      {"xml without code", xml + "<response/>", "", "", "", 201, false, false, ""},
      {"not utf-8", "200 OK\r\nDeviceName=a\xc3\r\n\r\n", "", "", "", 201, false, false,
       "the reply is not read: it is not valid UTF-8"},
      {"xml other root", xml + "<other/>", "", "", "", 201, false, false, ""},
      {"xml code", xml + R"(<response code="200" desc="fine"/>)", "", "", "", 200, true, true, "fine"},
      {"declaration not first", R"(x<?xml version="1.0"?><response code="205"/>)", "", "", "", 0, true,
       true, ""},
      {"status text as description", "404 Not Found\r\n\r\n", "", "", "", 404, false, false,
       " Not Found"},
      {"RTFM replaced", "203 Bad option\r\n\r\nRTFM\r\n\r\n", "", "", "", 203, false, false,
       " Bad option\r\n\r\nRTFM"},
      {"pending never accepted", "200 OK\r\nStatus=Pending\r\n\r\n", "Status", "Pending", "", 200, true,
       false, "Pending"},
      {"failed inside quotes", "200 OK\r\nmsg=\"disk Failed badly\"\r\n\r\n", "", "", "", 200, true,
       false, "disk Failed badly"},
      {"failure on a line", "200 OK\r\nnote=Failure here\r\n\r\n", "", "", "", 200, true, false,
       "note=Failure here"},
  });
}

TEST(CLVResponseParse, XmlBodiesAndRawBodies) {
  CLVResponse quoted(Profile::kConsole);
  // The reply ends with an extra quote after the closing tag; GetXmlText returns neither that
  // quote nor the declaration.
  quoted.Parse(R"(<?xml version="1.0"?><response code="200" ext_code="4" desc="d" ext_desc="e"/>")"
               "\r\n\r\n",
               "");
  EXPECT_EQ(quoted.GetXmlText(), R"(<response code="200" ext_code="4" desc="d" ext_desc="e"/>)");
  EXPECT_EQ(quoted.GetExtCode(), 4);
  EXPECT_EQ(quoted.GetExtDescription(), "e");
  EXPECT_EQ(quoted.GetVsaStatusMessage(), "LumivaneService already started");

  // The last quote here closes the code attribute. Cutting the text at it would lose the end of
  // the tag and leave XML that does not parse.
  CLVResponse unwrapped(Profile::kConsole, R"(<?xml version="1.0"?><response code="200"/>)" "\r\n\r\n");
  EXPECT_EQ(unwrapped.GetCode(), 200) << "the last attribute's quote does not end the document";
  EXPECT_TRUE(unwrapped.IsSucceeded());
  CLVResponse wrapped(Profile::kConsole, R"(<?xml version="1.0"?><response code="206"/>")" "\r\n\r\n");
  EXPECT_EQ(wrapped.GetCode(), 206);
  EXPECT_EQ(wrapped.GetXmlText(), R"(<response code="206"/>)");

  CLVResponse plain(Profile::kConsole, "200 OK\r\n\r\n");
  EXPECT_EQ(plain.GetXmlText(), "<response/>");
  EXPECT_EQ(plain.GetRawBody(), "");

  CLVResponse busy(Profile::kConsole, "104 busy\r\n\r\nThe device is busy\r\n\r\n");
  // The raw body begins after the first empty line and keeps its trailing line breaks, which the
  // status message drops.
  EXPECT_EQ(busy.GetRawBody(), "The device is busy\r\n\r\n");
  EXPECT_EQ(busy.GetStatusMessage(), "The device is busy");

  CLVResponse bad(Profile::kConsole, "<?xml version=\"1.0\"?><x/>");
  EXPECT_EQ(bad.GetXmlText(), "");
  EXPECT_EQ(bad.GetStatusMessage(), "Syntax Error in Command");

  CLVResponse unknown(Profile::kConsole, R"(<?xml version="1.0"?><response code="205" desc="x"/>)");
  // The message follows the code 205, not the desc attribute.
  EXPECT_EQ(unknown.GetStatusMessage(), "Unknown Command received");

  EXPECT_EQ(CLVResponse::StatusMessageKey(103), "IDS_COMMON_STATUS_MESSAGE_COMMAND_ERROR_SYNTAX");
  // 104 has no message key, which fits the busy reply above showing its own text.
  EXPECT_EQ(CLVResponse::StatusMessageKey(104), "");
  EXPECT_EQ(CLVResponse::VsaStatusMessageKey(12), "IDS_VSA_STATUS_MESSAGE_ERROR_OPENING_IFACES_CONFIG_DIR");

  CLVResponse crlf(Profile::kAutomation, "200 OK\r\n\r\n\r\n");
  EXPECT_EQ(crlf.GetRawBody(), "");
}

TEST(CLVResponseValues, NamedValuesOfTheXmlBody) {
  CLVResponse reply(Profile::kConsole);
  // Result stands before DeviceName and stays under the root, while Size falls inside the Device,
  // hence the paths "Result" and "Device.Size".
  reply.Parse("200 OK\r\nResult=Completed\r\nDeviceName=d1\r\nSize=5\r\n\r\n", "GetListDevice");
  EXPECT_EQ(reply.GetParamValue("Device.Size"), "") << "not loaded";
  reply.LoadXml();
  EXPECT_EQ(reply.GetParamValue("Device.Size"), "5");
  EXPECT_EQ(reply.GetParamValue(""), "");
  reply.Unload();
  // Unlike GetParamValue, GetParam works without a LoadXml before it.
  EXPECT_EQ(reply.GetParam("Result"), "Completed");
  EXPECT_EQ(reply.GetParam("Device.DeviceName"), "d1");
  // The preset text shows which calls write the output: an empty name returns 1 and leaves it
  // alone, a missing one returns 0 and empties it.
  std::string out = "untouched";
  EXPECT_EQ(reply.GetParam("", out), 1);
  EXPECT_EQ(out, "untouched");
  EXPECT_EQ(reply.GetParam("Missing", out), 0);
  EXPECT_EQ(out, "");
  xml::XmlElement device = reply.GetElement("Device");
  EXPECT_EQ(device.GetChildText("DeviceName", ""), "d1") << "usable after the unload";
  EXPECT_FALSE(reply.GetElement("").IsValid());

  CLVResponse copy = reply;
  EXPECT_EQ(copy.GetXmlText(), reply.GetXmlText());
}

TEST(CLVResponseGreetingAndStream, GreetingAndStreamedHeader) {
  CLVResponse greeting(Profile::kConsole);
  greeting.SetGreeting("100 Service ready");
  // Another object parses before the greeting is read, so state shared between responses would
  // show here.
  CLVResponse parsed(Profile::kConsole);
  parsed.Parse("200 OK\r\n\r\n", "");
  EXPECT_EQ(greeting.GetXmlText(), "<response><ServerID> Service ready</ServerID></response>");
  greeting.SetGreeting(R"(<?xml version="1.0"?><response><ServerID>x</ServerID></response>)");
  EXPECT_EQ(greeting.GetXmlText(), "<response><ServerID>x</ServerID></response>");
  greeting.SetGreeting("");
  EXPECT_EQ(greeting.GetXmlText(), "");

  CLVResponse stream(Profile::kConsole);
  stream.SetResultKey("Result");
  // 0 means that no header was taken. Nothing stands before this empty line, so the code stays 0
  // as well.
  EXPECT_EQ(stream.ParseBuffer("\r\n\r\npayload"), 0u);
  EXPECT_EQ(stream.GetCode(), 0);
  EXPECT_EQ(stream.ParseBuffer("no empty line"), 0u);
  // The message, then a NUL byte and a byte after it.
  const std::string buffer("200 OK\r\nResult=Completed\r\n\r\nPAYLOAD\0x", 37);
  // 28 is where the payload starts: 8 bytes of status line, 18 of result line and 2 of empty line.
  // The buffer's length is passed explicitly because a plain C string would end at the NUL.
  EXPECT_EQ(stream.ParseBuffer(buffer), 28u);
  EXPECT_EQ(stream.GetCode(), 200);
  EXPECT_EQ(stream.GetResultValue(), "Completed");
}

TEST(CLVResponseChanges, DigestsOfRepeatedReplies) {
  CLVResponse reply(Profile::kConsole);
  EXPECT_TRUE(reply.HasChanged()) << "detection off";
  reply.SetChangeDetection(true);
  reply.Parse("200 OK\r\nA=1\r\n\r\n", "");
  EXPECT_TRUE(reply.HasChanged()) << "differs from the zero digest";

  CLVResponse next(Profile::kConsole);
  // Giving a digest is enough to start the comparison; this object never calls SetChangeDetection.
  next.SetPreviousDigest(reply.GetDigest());
  next.Parse("200 OK\r\nA=1\r\n\r\n", "");
  EXPECT_FALSE(next.HasChanged());
  next.Parse("200 OK\r\nA=1\r\n\r\n", "");
  EXPECT_FALSE(next.HasChanged());
  next.Parse("200 OK\r\nA=2\r\n\r\n", "");
  EXPECT_TRUE(next.HasChanged());
  // This text equals the one just before it, so comparing with the last parse alone would report
  // no change.
  next.Parse("200 OK\r\nA=2\r\n\r\n", "");
  EXPECT_TRUE(next.HasChanged()) << "the flag stays set";
  next.SetPreviousDigest(std::nullopt);
  EXPECT_TRUE(next.HasChanged());
}

TEST(CLVResponseRobustness, TruncatedAndMalformedRepliesNeverCrash) {
  // Holds a record, a quoted value over two lines, a blank in a name and an XML document with an
  // extra quote, so that the cuts fall inside each of them.
  const std::string full =
      "200 OK\r\nDeviceName=d1\r\nNote=\"a\r\nb\"\r\nFree Space=3\r\n\r\n"
      "<?xml version=\"1.0\"?><response code=\"200\"><x>1</x></response>\"\r\n\r\n";
  for (Profile profile : {Profile::kConsole, Profile::kAutomation}) {
    // The upper bound is included, so both the empty text and the whole reply are tried. The loop
    // has no expectations: it passes by running to its end.
    for (size_t length = 0; length <= full.size(); ++length) {
      CLVResponse reply(profile);
      reply.SetResultKey("Result");
      reply.Parse(full.substr(0, length), "GetListDevice");
      reply.LoadXml();
      reply.GetParamValue("Device.DeviceName");
      reply.Unload();
      reply.ParseBuffer(full.substr(0, length));
    }
  }
  CLVResponse broken(Profile::kConsole, "<?xml version=\"1.0\"?><response code=\"200\"><x>");
  EXPECT_EQ(broken.GetCode(), 103);
  EXPECT_FALSE(broken.IsSucceeded());
  // 1bad cannot be an element name, yet the reply succeeds: without a result key the status line
  // decides.
  CLVResponse badField(Profile::kConsole, "200 OK\r\n1bad=x\r\n\r\n");
  EXPECT_EQ(badField.GetXmlText(), "<response/>") << "a failed transform keeps the empty body";
  EXPECT_TRUE(badField.IsSucceeded());
}

}  // namespace

// Reading CIM-XML requests: the forms clients send, and the refusal of everything else (not
// XML, document type declarations and entities, wrong structure) with a reason.

#include <gtest/gtest.h>

#include "platform/cim/xml/request.h"

namespace cimxml {
namespace {

// Puts `call` inside the CIM, MESSAGE and SIMPLEREQ elements of a request with message id 4711 and
// protocol version 1.0. The text goes in unescaped, so markup in it becomes elements, and an empty
// `call` leaves SIMPLEREQ without content.
std::string wrap(const std::string& call) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\" ?><CIM CIMVERSION=\"2.0\" DTDVERSION=\"2.0\">"
         "<MESSAGE ID=\"4711\" PROTOCOLVERSION=\"1.0\"><SIMPLEREQ>" + call +
         "</SIMPLEREQ></MESSAGE></CIM>";
}

// The parser is expected to join the two names with a slash, to root/lumivane. A plain pointer
// cannot be added to a literal, so the tests make the text before it a std::string.
const char* kNamespace =
    "<LOCALNAMESPACEPATH><NAMESPACE NAME=\"root\"/><NAMESPACE NAME=\"lumivane\"/></LOCALNAMESPACEPATH>";

// One call carries an instance name, a class name, a single value, an array and a parameter with
// nothing in it. The instance name has both kinds of key: a plain value, and a reference to
// another instance by full path.
TEST(RequestParserTest, ReadsIntrinsicCallsWithEveryParameterForm) {
  std::string body = wrap(std::string("<IMETHODCALL NAME=\"Associators\">") + kNamespace +
      "<IPARAMVALUE NAME=\"ObjectName\"><INSTANCENAME CLASSNAME=\"LVTEST_System\">"
      "<KEYBINDING NAME=\"Name\"><KEYVALUE VALUETYPE=\"string\">lab &amp; 1</KEYVALUE></KEYBINDING>"
      "<KEYBINDING NAME=\"Owner\"><VALUE.REFERENCE><INSTANCEPATH><NAMESPACEPATH><HOST>h</HOST>"
      "<LOCALNAMESPACEPATH><NAMESPACE NAME=\"interop\"/></LOCALNAMESPACEPATH></NAMESPACEPATH>"
      "<INSTANCENAME CLASSNAME=\"X\"><KEYBINDING NAME=\"Id\"><KEYVALUE VALUETYPE=\"numeric\">7</KEYVALUE>"
      "</KEYBINDING></INSTANCENAME></INSTANCEPATH></VALUE.REFERENCE></KEYBINDING>"
      "</INSTANCENAME></IPARAMVALUE>"
      "<IPARAMVALUE NAME=\"AssocClass\"><CLASSNAME NAME=\"LVTEST_SystemVolume\"/></IPARAMVALUE>"
      "<IPARAMVALUE NAME=\"Role\"><VALUE> GroupComponent </VALUE></IPARAMVALUE>"
      "<IPARAMVALUE NAME=\"PropertyList\"><VALUE.ARRAY><VALUE>A</VALUE><VALUE>B</VALUE></VALUE.ARRAY></IPARAMVALUE>"
      "<IPARAMVALUE NAME=\"ResultRole\"/>"
      "</IMETHODCALL>");
  Request r;
  Request_Error e;
  ASSERT_TRUE(parse_request(body, &r, &e)) << e.message;
  EXPECT_TRUE(r.intrinsic);
  EXPECT_EQ(r.message_id, "4711");
  EXPECT_EQ(r.method, "Associators");
  EXPECT_EQ(r.name_space, "root/lumivane");
  // Sent as ObjectName and asked for in lower case: the lookup must ignore case.
  const Parameter* object = r.parameter("objectname");
  ASSERT_NE(object, nullptr);
  ASSERT_EQ(object->kind, Parameter::Kind::INSTANCE_NAME);
  const Instance_Path& path = object->references[0];
  EXPECT_EQ(path.class_name, "LVTEST_System");
  ASSERT_EQ(path.keys.size(), 2u);
  EXPECT_EQ(path.keys[0].value, "lab & 1");
  // The key sent as VALUE.REFERENCE must point to a nested path; its host and namespace come from
  // the NAMESPACEPATH there, not from the call's own root/lumivane.
  ASSERT_NE(path.keys[1].reference, nullptr);
  EXPECT_EQ(path.keys[1].reference->host, "h");
  EXPECT_EQ(path.keys[1].reference->name_space, "interop");
  EXPECT_EQ(path.keys[1].reference->keys[0].value_type, "numeric");
  EXPECT_EQ(r.parameter("AssocClass")->text, "LVTEST_SystemVolume");
  EXPECT_EQ(r.parameter("Role")->values[0], " GroupComponent ") << "text values are kept as sent";
  EXPECT_EQ(r.parameter("PropertyList")->values, (std::vector<std::string>{"A", "B"}));
  // A parameter sent without content is present with kind NONE, while one that was not sent gives
  // a null pointer, so a caller can tell the two apart.
  EXPECT_EQ(r.parameter("ResultRole")->kind, Parameter::Kind::NONE);
  EXPECT_EQ(r.parameter("Missing"), nullptr);
}

// A METHODCALL names its object by a LOCALINSTANCEPATH or a LOCALCLASSPATH; the first must fill
// `target_instance`, the second `target_class`.
TEST(RequestParserTest, ReadsExtrinsicCallsOnInstancesAndClasses) {
  std::string on_instance = wrap(
      std::string("<METHODCALL NAME=\"Resize\"><LOCALINSTANCEPATH>") + kNamespace +
      "<INSTANCENAME CLASSNAME=\"LVTEST_Volume\"><KEYBINDING NAME=\"DeviceID\"><KEYVALUE>v1</KEYVALUE>"
      "</KEYBINDING></INSTANCENAME></LOCALINSTANCEPATH>"
      "<PARAMVALUE NAME=\"NewSize\" PARAMTYPE=\"uint64\"><VALUE>5</VALUE></PARAMVALUE>"
      "<PARAMVALUE NAME=\"Reasons\"><VALUE.ARRAY><VALUE>a</VALUE></VALUE.ARRAY></PARAMVALUE>"
      "<PARAMVALUE NAME=\"Host\"><VALUE.REFERENCE><INSTANCENAME CLASSNAME=\"LVTEST_System\"/></VALUE.REFERENCE></PARAMVALUE>"
      "</METHODCALL>");
  Request r;
  Request_Error e;
  ASSERT_TRUE(parse_request(on_instance, &r, &e)) << e.message;
  EXPECT_FALSE(r.intrinsic);
  ASSERT_TRUE(r.target_instance.has_value());
  EXPECT_EQ(r.target_instance->keys[0].value_type, "string") << "VALUETYPE defaults to string";
  EXPECT_EQ(r.target_instance->name_space, "root/lumivane");
  EXPECT_EQ(r.parameter("NewSize")->param_type, "uint64");
  EXPECT_EQ(r.parameter("Reasons")->kind, Parameter::Kind::VALUE_ARRAY);
  // An INSTANCENAME inside VALUE.REFERENCE gives REFERENCE, while the bare INSTANCENAME of the
  // intrinsic call above gives INSTANCE_NAME.
  EXPECT_EQ(r.parameter("Host")->kind, Parameter::Kind::REFERENCE);

  std::string on_class = wrap(std::string("<METHODCALL NAME=\"Make\"><LOCALCLASSPATH>") + kNamespace +
                              "<CLASSNAME NAME=\"LVTEST_Volume\"/></LOCALCLASSPATH></METHODCALL>");
  ASSERT_TRUE(parse_request(on_class, &r, &e)) << e.message;
  EXPECT_EQ(r.target_class, "LVTEST_Volume");
  // `r` still held the instance of the first parse, so this also checks that parse_request clears
  // what an earlier request left.
  EXPECT_FALSE(r.target_instance.has_value());
}

// Each refusal is checked by kind and by the start of its message: many cases share NOT_VALID, and
// only the message shows that the intended rule refused them.
TEST(RequestParserTest, RefusesWhatIsNotAWellFormedValidRequest) {
  using K = Request_Error::Kind;
  // Entity b stands for five times a, 50 characters when expanded. The text is well-formed, so the
  // expected NOT_VALID comes from the declaration itself.
  std::string laughs =
      "<?xml version=\"1.0\"?><!DOCTYPE CIM [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;\">]>"
      "<CIM><MESSAGE ID=\"1\" PROTOCOLVERSION=\"1.0\"><SIMPLEREQ><IMETHODCALL NAME=\"&b;\">"
      "</IMETHODCALL></SIMPLEREQ></MESSAGE></CIM>";
  std::string external =
      "<?xml version=\"1.0\"?><!DOCTYPE CIM SYSTEM \"file:///etc/passwd\"><CIM/>";
  std::string deep = wrap(std::string(300, ' '));
  // The SIMPLEREQ start tag is 11 characters long, so each A tag lands right behind it, in front
  // of those already there. The 300 elements nest, and none has an end tag.
  for (int i = 0; i < 300; ++i) deep.insert(deep.find("<SIMPLEREQ>") + 11, "<A>");
  std::string crowded = "<CIM";
  // The names a0 to a99999 all differ, since a repeated attribute would make the text not
  // well-formed and hide the limit of 512.
  for (int i = 0; i < 100000; ++i) crowded += " a" + std::to_string(i) + "=''";
  crowded += "/>";
  struct Case {
    std::string body;
    K kind;
    const char* starts_with;
  } cases[] = {
      {"", K::NOT_WELL_FORMED, "the request is not well-formed XML"},
      {"not xml at all", K::NOT_WELL_FORMED, "the request is not well-formed XML"},
      {"<CIM><MESSAGE>", K::NOT_WELL_FORMED, "the request is not well-formed XML"},
      {"<CIM>&undefined;</CIM>", K::NOT_WELL_FORMED, "the request is not well-formed XML"},
      {laughs, K::NOT_VALID, "the request is refused (line 1): a document type declaration"},
      {external, K::NOT_VALID, "the request is refused (line 1): a document type declaration"},
      {crowded, K::NOT_VALID, "the request is refused (line 1): an element has more than 512 attributes"},
      {deep, K::NOT_WELL_FORMED, "the request is not well-formed XML"},
      {"<OTHER/>", K::NOT_VALID, "expected element CIM"},
      {"<CIM><MESSAGE ID=\"1\" PROTOCOLVERSION=\"2.0\"/></CIM>", K::UNSUPPORTED_PROTOCOL_VERSION,
       "protocol version '2.0' is not supported"},
      {wrap(""), K::NOT_VALID, "SIMPLEREQ holds no method call"},
      {wrap("<IMETHODCALL NAME=\"GetClass\"></IMETHODCALL>"), K::NOT_VALID,
       "IMETHODCALL GetClass names no namespace"},
      {wrap(std::string("<IMETHODCALL>") + kNamespace + "</IMETHODCALL>"), K::NOT_VALID,
       "the method call has no NAME"},
      {wrap(std::string("<IMETHODCALL NAME=\"X\">") + kNamespace +
            "<IPARAMVALUE NAME=\"P\"><VALUE>1</VALUE><VALUE>2</VALUE></IPARAMVALUE></IMETHODCALL>"),
       K::NOT_VALID, "parameter P holds more than one value"},
      {wrap(std::string("<IMETHODCALL NAME=\"X\">") + kNamespace +
            "<IPARAMVALUE NAME=\"P\"><VALUE><B/></VALUE></IPARAMVALUE></IMETHODCALL>"),
       K::NOT_VALID, "element VALUE must hold text only"},
      {wrap(std::string("<IMETHODCALL NAME=\"X\">") + kNamespace +
            "<IPARAMVALUE NAME=\"P\"><INSTANCENAME/></IPARAMVALUE></IMETHODCALL>"),
       K::NOT_VALID, "INSTANCENAME has no CLASSNAME"},
      {wrap("<METHODCALL NAME=\"M\"></METHODCALL>"), K::NOT_VALID, "METHODCALL M names no object"},
  };
  for (const Case& c : cases) {
    Request r;
    Request_Error e;
    // Cut to 80 characters because the body with 100000 attributes is nearly a megabyte.
    EXPECT_FALSE(parse_request(c.body, &r, &e)) << c.body.substr(0, 80);
    EXPECT_EQ(e.kind, c.kind) << c.body.substr(0, 80) << ": " << e.message;
    // rfind from position 0 can match only at the very start: it gives 0 when the message begins
    // with the text, npos otherwise.
    EXPECT_EQ(e.message.rfind(c.starts_with, 0), 0u) << e.message;
  }
}

}  // namespace
}  // namespace cimxml

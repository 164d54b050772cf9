// CIM-XML values of framework instances: instance and class elements written from the test
// schema, and request values turned back into typed instances, with the faults named.

#include <gtest/gtest.h>

#include "platform/cim/framework/feature_text.h"
#include "platform/cim/framework/text_compare.h"
#include "platform/cim/tests/schema/CIM_ManagedElement.h"
#include "platform/cim/tests/schema/LVTEST_System.h"
#include "platform/cim/tests/schema/LVTEST_SystemVolume.h"
#include "platform/cim/tests/schema/LVTEST_Volume.h"
#include "platform/cim/xml/decode.h"
#include "platform/cim/xml/encode.h"

namespace cimxml {
namespace {

using namespace cimple;

// The class lookup handed to the decoding functions. It knows just these three classes, so any
// other name gives null and serves as a class that does not exist.
const Meta_Class* lookup_class(std::string_view name) {
  for (const Meta_Class* mc : {&LVTEST_System::static_meta_class, &LVTEST_Volume::static_meta_class,
                               &LVTEST_SystemVolume::static_meta_class}) {
    if (equal_ignoring_case(mc->name, name)) return mc;
  }
  return nullptr;
}

// Runs write on a fresh writer and returns the finished text, so that each check sees the output
// of one call alone.
std::string fragment(const std::function<void(Xml_Writer&)>& write) {
  Xml_Writer w(false);
  write(w);
  return w.finish();
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Covers reference properties first, set and null, and then the two filters, property_list and
// view, one at a time on a volume.
TEST(EncodeTest, InstancesCarryTypedValuesReferencesAsPathsAndHonourFilters) {
  auto* link = LVTEST_SystemVolume::create(false);
  auto* system = LVTEST_System::create(false);
  system->Name.set("lab <1>");
  system->CreationClassName.set("LVTEST_System");
  // Differs on purpose from the namespace in options. The written path must show "interop",
  // because the options' namespace is for instances whose own is empty, while the host has no
  // other source than options.
  system->name_space = "interop";
  // The system becomes part of link from here on; the test destroys link and does not destroy
  // system separately.
  link->GroupComponent = system;
  Instance_Options options{"host-a", "root/lumivane"};
  std::string xml = fragment([&](Xml_Writer& w) { write_instance(w, link, options); });
  EXPECT_TRUE(contains(xml, "<INSTANCE CLASSNAME=\"LVTEST_SystemVolume\">")) << xml;
  EXPECT_TRUE(contains(xml, "<PROPERTY.REFERENCE NAME=\"GroupComponent\" REFERENCECLASS=\"LVTEST_System\">"
                            "<VALUE.REFERENCE><INSTANCEPATH><NAMESPACEPATH><HOST>host-a</HOST>"
                            "<LOCALNAMESPACEPATH><NAMESPACE NAME=\"interop\"/></LOCALNAMESPACEPATH>"))
      << xml;
  // The key set as "lab <1>" must arrive escaped, here inside the path of the reference.
  EXPECT_TRUE(contains(xml, "<KEYVALUE VALUETYPE=\"string\">lab &lt;1&gt;</KEYVALUE>")) << xml;
  EXPECT_TRUE(contains(xml, "<PROPERTY.REFERENCE NAME=\"PartComponent\" REFERENCECLASS=\"LVTEST_Volume\"></PROPERTY.REFERENCE>"))
      << "a null reference has no value: " << xml;
  destroy(link);

  // Created with true, unlike the instances above. Tags is not set by the test, yet "new" and
  // "test" are expected below, so they come from the creation with defaults.
  auto* volume = LVTEST_Volume::create(true);
  volume->NumberOfBlocks.set(42);
  // Spelled in lower case to show that the list ignores letter case while the output keeps the
  // schema's spelling, NumberOfBlocks. options keeps a pointer to this vector, which must
  // therefore outlive the calls that use it.
  std::vector<std::string> only = {"numberofblocks", "Tags"};
  options.property_list = &only;
  xml = fragment([&](Xml_Writer& w) { write_instance(w, volume, options); });
  EXPECT_TRUE(contains(xml, "<PROPERTY NAME=\"NumberOfBlocks\" TYPE=\"uint64\"><VALUE>42</VALUE></PROPERTY>")) << xml;
  EXPECT_TRUE(contains(xml, "<PROPERTY.ARRAY NAME=\"Tags\" TYPE=\"string\"><VALUE.ARRAY><VALUE>new</VALUE>"
                            "<VALUE>test</VALUE></VALUE.ARRAY></PROPERTY.ARRAY>")) << xml;
  EXPECT_FALSE(contains(xml, "Label")) << xml;
  // The list is cleared so that view is the one filter left; otherwise the absence of
  // NumberOfBlocks could not be put down to the view.
  options.property_list = nullptr;
  options.view = &CIM_ManagedElement::static_meta_class;
  xml = fragment([&](Xml_Writer& w) { write_instance(w, volume, options); });
  EXPECT_FALSE(contains(xml, "NumberOfBlocks")) << "a view shows the viewed class's features only";
  EXPECT_TRUE(contains(xml, "ElementName")) << xml;
  destroy(volume);
}

// A method has a meta-class of its own whose features are its parameters. The test creates an
// instance of that class and writes one parameter of it, without a surrounding INSTANCE.
TEST(EncodeTest, EmbeddedInstancesTravelAsEscapedInstanceText) {
  const Meta_Class* call_class = find_feature(&LVTEST_System::static_meta_class, "Gather")->method;
  Instance* call = create(call_class, false);
  auto* volume = LVTEST_Volume::create(false);
  volume->Label.set("a<b");
  set_instance(call, find_feature(call_class, "First"), volume);
  std::string xml = fragment([&](Xml_Writer& w) {
    write_feature_value(w, call, find_feature(call_class, "First"), Instance_Options{"h", "root/lumivane"});
  });
  // rfind with position 0 can match only at the start, so this is a prefix test: the value must
  // begin with the escaped INSTANCE tag.
  EXPECT_EQ(xml.rfind("<VALUE>&lt;INSTANCE CLASSNAME=&quot;LVTEST_Volume&quot;&gt;", 0), 0u) << xml;
  // The label a<b becomes a&lt;b in the inner INSTANCE text, and escaping that text as a string
  // value turns it into a&amp;lt;b.
  EXPECT_TRUE(contains(xml, "&lt;VALUE&gt;a&amp;lt;b&lt;/VALUE&gt;")) << "the inner text is escaped twice: " << xml;
  destroy(call);
}

// The whole class is written first, with qualifiers and class origins, and then only its local
// part.
TEST(EncodeTest, ClassesListInheritedFeaturesMethodsAndParameters) {
  std::string xml = fragment([&](Xml_Writer& w) {
    write_class(w, &LVTEST_Volume::static_meta_class, Class_Options{false, true, true, nullptr});
  });
  // Each part runs through to a closing bracket, so it also proves what is absent: DeviceID comes
  // from a superclass and has PROPAGATED, while Ratio and Resize originate in LVTEST_Volume and
  // must not have it. Resized is an output, which shows as In FALSE beside Out TRUE.
  for (const char* part : {
           "<CLASS NAME=\"LVTEST_Volume\" SUPERCLASS=\"CIM_StorageVolume\">",
           "<PROPERTY NAME=\"DeviceID\" TYPE=\"string\" CLASSORIGIN=\"CIM_LogicalDevice\" PROPAGATED=\"true\">"
           "<QUALIFIER NAME=\"Key\" TYPE=\"boolean\"><VALUE>TRUE</VALUE></QUALIFIER>",
           "<PROPERTY NAME=\"Ratio\" TYPE=\"real64\" CLASSORIGIN=\"LVTEST_Volume\"><VALUE>0.5</VALUE></PROPERTY>",
           "<METHOD NAME=\"RequestStateChange\" TYPE=\"uint32\" CLASSORIGIN=\"CIM_EnabledLogicalElement\" PROPAGATED=\"true\">",
           "<METHOD NAME=\"Resize\" TYPE=\"uint32\" CLASSORIGIN=\"LVTEST_Volume\">",
           "<PARAMETER.ARRAY NAME=\"Reasons\" TYPE=\"string\"><QUALIFIER NAME=\"In\" TYPE=\"boolean\"><VALUE>TRUE</VALUE>",
           "<PARAMETER.REFERENCE NAME=\"Host\" REFERENCECLASS=\"LVTEST_System\">",
           "<PARAMETER.REFERENCE NAME=\"Resized\" REFERENCECLASS=\"LVTEST_Volume\"><QUALIFIER NAME=\"In\" "
           "TYPE=\"boolean\"><VALUE>FALSE</VALUE></QUALIFIER><QUALIFIER NAME=\"Out\" TYPE=\"boolean\"><VALUE>TRUE</VALUE>",
       }) {
    EXPECT_TRUE(contains(xml, part)) << part << "\n" << xml;
  }
  // The method's result appears as the TYPE of METHOD and must not be listed as a parameter as
  // well.
  EXPECT_FALSE(contains(xml, "return_value"));
  // With local_only set, the inherited DeviceID must go while Resize, declared by the class
  // itself, stays.
  std::string local = fragment([&](Xml_Writer& w) {
    write_class(w, &LVTEST_Volume::static_meta_class, Class_Options{true, false, false, nullptr});
  });
  EXPECT_FALSE(contains(local, "DeviceID")) << local;
  EXPECT_TRUE(contains(local, "Resize")) << local;
}

// Builds the parsed structures by hand, so decoding is tested without the XML parser.
TEST(DecodeTest, PathsAndValuesBecomeTypedInstances) {
  Instance_Path path{"", "root/lumivane", "LVTEST_SystemVolume", {}};
  auto system_path = std::make_shared<Instance_Path>(
      Instance_Path{"", "", "LVTEST_System", {{"Name", "string", "lab-1", nullptr}}});
  // A reference key has no value type or text; the nested path takes their place and must become
  // an instance of its own, with its Name filled in.
  path.keys.push_back({"GroupComponent", "", "", system_path});
  Cim_Error error;
  Instance* link = instance_from_path(path, nullptr, lookup_class, &error);
  ASSERT_NE(link, nullptr) << error.description;
  // The cast is valid because lookup_class resolved the path's class name to LVTEST_SystemVolume.
  auto* typed = static_cast<LVTEST_SystemVolume*>(link);
  ASSERT_NE(typed->GroupComponent, nullptr);
  EXPECT_EQ(typed->GroupComponent->Name.value, "lab-1");
  EXPECT_EQ(link->name_space, "root/lumivane");
  destroy(link);

  Instance_Value value{"LVTEST_Volume", {}};
  // The two flags after the type are array and null. NumberOfBlocks is a single value, Tags an
  // array, and Label is sent as null, which must leave the decoded property null.
  value.properties.push_back({"NumberOfBlocks", "uint64", false, false, {"12"}, std::nullopt});
  value.properties.push_back({"Tags", "string", true, false, {"x", "y"}, std::nullopt});
  value.properties.push_back({"Label", "string", false, true, {}, std::nullopt});
  Instance* volume = instance_from_value(value, lookup_class, &error);
  ASSERT_NE(volume, nullptr) << error.description;
  EXPECT_EQ(static_cast<LVTEST_Volume*>(volume)->NumberOfBlocks.value, 12u);
  EXPECT_EQ(static_cast<LVTEST_Volume*>(volume)->Tags.value.size(), 2u);
  EXPECT_TRUE(static_cast<LVTEST_Volume*>(volume)->Label.null);
  destroy(volume);
}

// Each case breaks one thing: an unknown class, an unknown property, a number outside its type, a
// text that is no boolean, and a single value for the array property Tags. The description is
// compared in full, so a changed wording fails the test.
TEST(DecodeTest, FaultsNameTheClassThePropertyAndTheValue) {
  struct Case {
    Instance_Value value;
    int code;
    const char* description;
  } cases[] = {
      {{"NoSuchClass", {}}, CIM_ERR_INVALID_CLASS, "class 'NoSuchClass' does not exist"},
      {{"LVTEST_Volume", {{"Nope", "string", false, false, {"x"}, std::nullopt}}}, CIM_ERR_NO_SUCH_PROPERTY,
       "class 'LVTEST_Volume' has no property 'Nope'"},
      {{"LVTEST_Volume", {{"BlockSize", "uint64", false, false, {"-1"}, std::nullopt}}}, CIM_ERR_TYPE_MISMATCH,
       "LVTEST_Volume: value '-1' is not a valid uint64 for property 'BlockSize'"},
      {{"LVTEST_Volume", {{"Shared", "boolean", false, false, {"yes"}, std::nullopt}}}, CIM_ERR_TYPE_MISMATCH,
       "LVTEST_Volume: value 'yes' is not a valid boolean for property 'Shared'"},
      {{"LVTEST_Volume", {{"Tags", "string", false, false, {"x"}, std::nullopt}}}, CIM_ERR_TYPE_MISMATCH,
       "property 'Tags' of 'LVTEST_Volume' cannot take that value"},
  };
  for (const Case& c : cases) {
    // A fresh error for each case keeps the result of one from passing for that of the next.
    Cim_Error error;
    EXPECT_EQ(instance_from_value(c.value, lookup_class, &error), nullptr);
    EXPECT_EQ(error.code, c.code) << c.description;
    EXPECT_EQ(error.description, c.description);
  }
  Cim_Error error;
  // DeviceID is a key of LVTEST_Volume but not of LVTEST_System, so a name that is valid elsewhere
  // must still be refused.
  Instance_Path wrong{"", "", "LVTEST_System", {{"DeviceID", "string", "x", nullptr}}};
  EXPECT_EQ(instance_from_path(wrong, nullptr, lookup_class, &error), nullptr);
  EXPECT_EQ(error.description, "class 'LVTEST_System' has no key 'DeviceID'");
  // The class exists, but the second argument asks for a LVTEST_Volume. The expected text concerns
  // the class, although the path has no keys either.
  Instance_Path unrelated{"", "", "LVTEST_System", {}};
  EXPECT_EQ(instance_from_path(unrelated, &LVTEST_Volume::static_meta_class, lookup_class, &error), nullptr);
  EXPECT_EQ(error.description, "class 'LVTEST_System' is not a LVTEST_Volume");
}

TEST(DecodeTest, MethodParametersFillTheCallAndOutputsAreRefused) {
  const Meta_Class* call_class = find_feature(&LVTEST_Volume::static_meta_class, "Resize")->method;
  Instance* call = create(call_class, false);
  std::vector<Parameter> parameters(3);
  parameters[0].name = "NewSize";
  parameters[0].kind = Parameter::Kind::VALUE;
  parameters[0].values = {"77"};
  // Lower case on purpose: the schema's parameter is Reasons, and the call must be filled all the
  // same.
  parameters[1].name = "reasons";
  parameters[1].kind = Parameter::Kind::VALUE_ARRAY;
  parameters[1].values = {"a", "b"};
  parameters[2].name = "Host";
  parameters[2].kind = Parameter::Kind::REFERENCE;
  parameters[2].references = {Instance_Path{"", "", "LVTEST_System", {{"Name", "string", "lab-1", nullptr}}}};
  Cim_Error error;
  ASSERT_TRUE(fill_method_call(call, parameters, lookup_class, &error)) << error.description;
  std::vector<std::string> texts;
  ASSERT_TRUE(value_texts(call, find_feature(call_class, "NewSize"), &texts));
  EXPECT_EQ(texts[0], "77");
  EXPECT_NE(instance_of(call, find_feature(call_class, "Host")), nullptr);

  std::vector<Parameter> output(1);
  // BlocksAdded is an output of Resize. A client may not supply it, and the fault is the same as
  // for an unknown name, "no input parameter".
  output[0].name = "BlocksAdded";
  output[0].kind = Parameter::Kind::VALUE;
  output[0].values = {"1"};
  EXPECT_FALSE(fill_method_call(call, output, lookup_class, &error));
  EXPECT_EQ(error.code, CIM_ERR_INVALID_PARAMETER);
  EXPECT_EQ(error.description, "method Resize has no input parameter 'BlocksAdded'");
  output[0].name = "NewSize";
  // values still holds the single text "1", yet the array form alone makes it a mismatch for
  // NewSize, which takes one value.
  output[0].kind = Parameter::Kind::VALUE_ARRAY;
  EXPECT_FALSE(fill_method_call(call, output, lookup_class, &error));
  EXPECT_EQ(error.code, CIM_ERR_TYPE_MISMATCH);
  destroy(call);
}

}  // namespace
}  // namespace cimxml

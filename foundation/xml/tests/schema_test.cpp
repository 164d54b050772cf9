/*
 * Checks that a document validating on parse refuses text that breaks its schemas, and that
 * compiling a schema takes in nothing beyond the string handed over. Both tests fill a cache first
 * and then attach it to documents built by one helper, so the verdict arrives as the result of
 * LoadXml.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/xml/document.h"
#include "foundation/xml/schema_cache.h"

namespace xml {
namespace {

// minOccurs is left at its default of one, so a plugin without a view is invalid.
constexpr const char* kSchema = R"(<?xml version="1.0"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
  <xs:element name="plugin">
    <xs:complexType>
      <xs:sequence><xs:element name="view" type="xs:string" maxOccurs="unbounded"/></xs:sequence>
      <xs:attribute name="version" type="xs:int" use="required"/>
    </xs:complexType>
  </xs:element>
</xs:schema>)";

// A document that validates against `schemas` while it is parsed, as validating callers set it up.
XmlDocument Validating(const XmlSchemaCache& schemas) {
  XmlDocument doc;
  doc.Create();
  doc.SetSchemas(schemas);
  doc.SetValidateOnParse(true);
  doc.SetResolveExternals(true);
  return doc;
}

TEST(XmlSchemaValidation, DocumentsAreCheckedWhileTheyAreParsed) {
  XmlSchemaCache schemas;
  ASSERT_EQ(schemas.Create(), kResultOk);
  schemas.Add("", kSchema);

  struct Case {
    const char* text;
    bool valid;
  };
  // In order: valid, a version that is no integer, no version, an undeclared child, no view at
  // all, and a plugin in a namespace the schema does not declare.
  const Case cases[] = {
      {R"(<plugin version="2"><view>a</view><view>b</view></plugin>)", true},
      {R"(<plugin version="x"><view>a</view></plugin>)", false},
      {R"(<plugin><view>a</view></plugin>)", false},
      {"<plugin version=\"1\">\n<other/>\n</plugin>", false},
      {R"(<plugin version="1"/>)", false},
      {R"(<p:plugin xmlns:p="urn:other" version="1"><view/></p:plugin>)", false},
  };
  for (const Case& c : cases) {
    XmlDocument doc = Validating(schemas);
    EXPECT_EQ(doc.LoadXml(c.text), c.valid) << c.text;
    // An empty reason must go with success and only with it, so a refusal without an explanation
    // fails too.
    EXPECT_EQ(doc.GetParseError().reason.empty(), c.valid) << c.text;
  }

  XmlDocument doc = Validating(schemas);
  ASSERT_FALSE(doc.LoadXml("<plugin version=\"1\">\n<other/>\n</plugin>"));
  EXPECT_EQ(doc.GetParseError().line, 2);
  EXPECT_NE(doc.GetParseError().reason.find("other"), std::string::npos);

  XmlDocument unchecked;
  unchecked.Create();
  unchecked.SetSchemas(schemas);
  EXPECT_TRUE(unchecked.LoadXml("<anything/>")) << "validation on parse is off by default";
}

TEST(XmlSchemaValidation, SchemasComeFromMemoryOnly) {
  XmlSchemaCache schemas;
  EXPECT_THROW(schemas.Add("", kSchema), XmlError) << "never created";
  schemas.Create();
  EXPECT_THROW(schemas.Add("", "<xs:schema"), XmlError);
  EXPECT_THROW(schemas.Add("", "<notaschema/>"), XmlError);
  // A schema file beside the one in memory that would declare the element, if it were read.
  const std::string included =
      (std::filesystem::temp_directory_path() / ("xml-included-" + std::to_string(getpid()) + ".xsd"))
          .string();
  // The temporary stream closes at the end of this statement, so the file is complete before Add
  // runs.
  std::ofstream(included) << R"(<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
      <xs:element name="inc" type="xs:string"/></xs:schema>)";
  const std::string including = R"(<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
      <xs:include schemaLocation=")" + included + R"("/>
      <xs:element name="r" type="xs:string"/></xs:schema>)";
  bool compiled = false;
  try {
    schemas.Add("", including);
    compiled = true;
  } catch (const XmlError&) {
    // Refusing the schema as a whole is as good as leaving the outside part out.
  }
  if (compiled) {
    XmlDocument doc = Validating(schemas);
    // Only the file on disk declares inc, so this load could succeed only by way of the include.
    EXPECT_FALSE(doc.LoadXml("<inc>x</inc>")) << "the included file was read";
  }
  std::filesystem::remove(included);
}

}  // namespace
}  // namespace xml

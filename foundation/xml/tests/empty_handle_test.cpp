/*
 * Checks what handles that refer to nothing do when used. Most operations must raise XmlError with
 * kResultInvalidPointer and not crash; a small group of queries and clean-up calls must work
 * without raising. The four handles are default-constructed once and shared by all the checks.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "foundation/xml/attribute.h"
#include "foundation/xml/document.h"

namespace xml {
namespace {

TEST(XmlEmptyHandles, OperationsRaiseInvalidPointer) {
  XmlElement element;
  XmlNodeList list;
  XmlAttribute attribute;
  XmlDocument document;
  std::string text;
  bool flag = false;
  int32_t number = 0;
  // Each entry pairs a label for the failure message with a call on one of the handles above,
  // captured by reference. An operation that needs a node or a document belongs in this table.
  const std::pair<const char*, std::function<void()>> raising[] = {
      {"GetName", [&] { element.GetName(); }},
      {"operator->", [&] { element.operator->(); }},
      {"GetChild", [&] { element.GetChild("a"); }},
      {"GetChildren", [&] { element.GetChildren("a"); }},
      {"GetChildNodes", [&] { element.GetChildNodes(); }},
      {"AppendChild", [&] { element.AppendChild("a"); }},
      {"GetText", [&] { element.GetText(); }},
      {"GetTextInt", [&] { element.GetTextInt(number); }},
      {"GetTextBool", [&] { element.GetTextBool(flag); }},
      {"SetText", [&] { element.SetText("x"); }},
      {"GetChildText", [&] { element.GetChildText("a", "d"); }},
      {"GetAttribute", [&] { element.GetAttribute("a", "d"); }},
      {"SetAttribute", [&] { element.SetAttribute("a", "v"); }},
      {"HasAttribute", [&] { element.HasAttribute("a"); }},
      {"Clone", [&] { element.Clone(true); }},
      {"RemoveChildren", [&] { element.RemoveChildren(); }},
      {"list GetCount", [&] { list.GetCount(); }},
      {"list GetItem", [&] { list.GetItem(0); }},
      {"list IsEmpty", [&] { list.IsEmpty(); }},
      {"attribute GetValue", [&] { attribute.GetValue(); }},
      {"attribute IsEmpty", [&] { attribute.IsEmpty(); }},
      {"attribute SetText", [&] { attribute.SetText("v"); }},
      {"document GetRoot", [&] { document.GetRoot(); }},
      {"document GetChild", [&] { document.GetChild("a"); }},
      {"document Save", [&] { document.Save("/tmp/never-written.xml"); }},
  };
  for (const auto& [name, operation] : raising) {
    try {
      operation();
      // A non-fatal failure lets the loop go on, so one run names every operation that does not
      // raise.
      ADD_FAILURE() << name << " did not raise";
    } catch (const XmlError& error) {
      EXPECT_EQ(error.ResultCode(), kResultInvalidPointer) << name;
    }
  }

  // From here on nothing may raise: validity checks, clearing and releasing, and the attribute
  // readers, which answer empty, false or 0.
  EXPECT_FALSE(element.IsValid());
  EXPECT_TRUE(element.IsEmpty());
  EXPECT_EQ(element.GetNodePtr(), nullptr);
  element.Clear();
  // An empty name is answered with false even on an empty handle, whereas the name 'a' in the
  // table raises.
  EXPECT_FALSE(element.HasAttribute(""));
  EXPECT_FALSE(list.IsValid());
  EXPECT_FALSE(attribute.IsValid());
  EXPECT_EQ(attribute.GetText(), "");
  EXPECT_FALSE(attribute.GetBool());
  EXPECT_EQ(attribute.GetLong(), 0);
  EXPECT_FALSE(document.LoadXml("<a/>"));
  document.Release();
}

}  // namespace
}  // namespace xml

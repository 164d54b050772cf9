/*
 * Turns single reply elements into small text records. OwnText and Child make an invalid element
 * read as empty text, so the readers need no checks of their own before using them. NUMA nodes
 * come from a packed text that NextToken walks through, while the other records come from children
 * or attributes. Values stay as the server wrote them, without conversion to numbers.
 */
#include "console/model/reply_records.h"

#include <string_view>

#include "foundation/values/text_compare.h"
#include "foundation/xml/element.h"

namespace {

// The text of `element`, empty for an invalid one.
std::string OwnText(const xml::XmlElement& element) {
  return element.IsValid() ? element.GetText() : std::string();
}

std::string Child(const xml::XmlElement& element, std::string_view name) {
  return element.IsValid() ? element.GetChildText(name, "") : std::string();
}

// The next token of `text` from `at`: delimiters `delimiter` at its start are skipped, and it
// runs up to the next one (or the end); `at` moves past that delimiter.
std::string_view NextToken(std::string_view text, std::size_t& at, char delimiter) {
  while (at < text.size() && text[at] == delimiter) ++at;
  // find gives npos when no delimiter is left, and min turns that into the end of the text.
  const std::size_t end = std::min(text.find(delimiter, at), text.size());
  const std::string_view token = text.substr(at, end - at);
  at = end < text.size() ? end + 1 : end;
  return token;
}

}  // namespace

bool LUnitDescr::IsMounted() const { return EqualsIgnoringCase(mounted, "yes"); }

SharedPtr<NumaNodeDescr> ParseNumaNode(const xml::XmlElement& element) {
  SharedPtr<NumaNodeDescr> node(new NumaNodeDescr());
  const std::string text = OwnText(element);
  std::size_t at = 0;
  while (true) {
    // For "NodeNumber:0,Valid:1" the first key ends at the colon and moves `at` to 11; the value
    // "0" then moves it to 13, where "Valid" starts. Leading colons are skipped, so an empty key
    // means the text is used up and the loop ends.
    const std::string_view key = NextToken(text, at, ':');
    if (key.empty()) break;
    const std::string value(NextToken(text, at, ','));
    if (key == "NodeNumber") {
      node->nodeNumber = value;
    } else if (key == "Valid") {
      node->valid = value;
    } else if (key == "CoresCount") {
      node->coresCount = value;
    }
  }
  return node;
}

SharedPtr<ExpFeatureDescr> ParseExpFeature(const xml::XmlElement& element) {
  ExpFeatureDescr feature{Child(element, "module"), Child(element, "status")};
  // Unlike the other readers, this one may return an empty reference, so callers must test the
  // result.
  if (feature.module.empty() || feature.status.empty()) return {};
  return SharedPtr<ExpFeatureDescr>(new ExpFeatureDescr(std::move(feature)));
}

SharedPtr<LUnitDescr> ParseLUnit(const xml::XmlElement& element) {
  const auto attribute = [&element](const char* name) {
    if (!element.IsValid()) return std::string();
    // An attribute that is present wins even when its text is empty; the child is read only when
    // the attribute is absent.
    return element.HasAttribute(name) ? element.GetAttribute(name, "") : Child(element, name);
  };
  // The values fill the fields by position, and all are strings, so a changed field order in
  // LUnitDescr would still compile but mix them up.
  return SharedPtr<LUnitDescr>(new LUnitDescr{attribute("LUN"), attribute("ReadOnly"), attribute("LUNSize"),
                                              attribute("Mounted"), attribute("DeviceName")});
}

SharedPtr<LumiPackContainerDescr> ParseLumiPackContainer(const xml::XmlElement& element) {
  return SharedPtr<LumiPackContainerDescr>(
      new LumiPackContainerDescr(Child(element, "LPContainerPath")));
}

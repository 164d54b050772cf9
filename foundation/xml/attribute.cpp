#include "foundation/xml/attribute.h"

#include <libxml/tree.h>

#include <mutex>

#include "foundation/text/number_text.h"
#include "foundation/xml/decimal_text.h"
#include "foundation/xml/document_state.h"
#include "foundation/xml/tree_ops.h"
#include "foundation/xml/xml_error.h"

namespace xml {

std::string XmlAttribute::GetText() const {
  if (ref_.IsEmpty()) return {};
  std::lock_guard lock(ref_.State()->Mutex());
  return detail::NodeText(ref_.Node());
}

bool XmlAttribute::GetBool() const {
  if (ref_.IsEmpty()) return false;
  return ParseBool(GetText(), false);
}

int32_t XmlAttribute::GetLong() const {
  if (ref_.IsEmpty()) return 0;
  return detail::DecimalToInt32(GetText());
}

std::string XmlAttribute::GetValue() const {
  if (ref_.IsEmpty()) RaiseEmptyHandle("XmlAttribute::GetValue");
  return GetText();
}

bool XmlAttribute::IsEmpty() const {
  if (ref_.IsEmpty()) RaiseEmptyHandle("XmlAttribute::IsEmpty");
  return GetText().empty();
}

void XmlAttribute::SetText(std::string_view value) {
  if (ref_.IsEmpty()) RaiseEmptyHandle("XmlAttribute::SetText");
  detail::RequireXmlText(value, "XmlAttribute::SetText");
  std::lock_guard lock(ref_.State()->Mutex());
  detail::ReplaceAttributeValue(reinterpret_cast<xmlAttr*>(ref_.Node()), value);
  ref_.State()->NoteChange();
}

}  // namespace xml

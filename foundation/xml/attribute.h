#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "foundation/xml/node_ref.h"

namespace xml {

// A handle on one attribute node; copies share it. GetValue, IsEmpty and SetText raise XmlError
// (kResultInvalidPointer) on an empty handle; the other readers answer empty text, false or 0.
// Thread safety as for XmlElement.
class XmlAttribute {
 public:
  XmlAttribute() = default;
  // Internal: a handle on the attribute node of `ref`.
  explicit XmlAttribute(detail::NodeRef ref) : ref_(std::move(ref)) {}

  bool IsValid() const { return !ref_.IsEmpty(); }
  std::string GetText() const;
  // "true", "1", "yes" (case ignored) give true; anything else false.
  bool GetBool() const;
  // The decimal value; 0 for an empty handle or value.
  int32_t GetLong() const;
  std::string GetValue() const;
  bool IsEmpty() const;
  void SetText(std::string_view value);

 private:
  detail::NodeRef ref_;
};

}  // namespace xml

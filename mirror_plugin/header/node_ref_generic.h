// The generic value access of HeaderNodeRef (GetValue, SetValue) over any getter and setter of
// an element kind, with the references' lock, save and rollback. Include where they are used.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "mirror_plugin/header/node_ref_guard.h"

namespace duplane {

template <typename Kind, typename Getter, typename Value>
Value HeaderNodeRef::GetValue(Getter getter, Value fallback) {
  return GuardedRead<Kind>(*this, fallback,
                           [&](Kind& element) { return Value(std::invoke(getter, element)); });
}

template <typename Kind, typename Getter, typename Setter, typename Value>
int HeaderNodeRef::SetValue(const Value& value, Getter getter, Setter setter) {
  return GuardedWrite<Kind>(
      *this, value, [&](Kind& element) { return Value(std::invoke(getter, element)); },
      [&](Kind& element, const Value& v) { return std::invoke(setter, element, v); });
}

template <typename Kind>
int HeaderNodeRef::SetTextValue(const char* text, std::optional<std::string> (Kind::*getter)(),
                                int (Kind::*setter)(const char*)) {
  if (text == nullptr) return FailWith(errno_value::kInvalid);
  return GuardedWrite<Kind>(
      *this, std::optional<std::string>(text),
      [&](Kind& element) { return std::invoke(getter, element); },
      [&](Kind& element, const std::optional<std::string>& value) {
        return std::invoke(setter, element, value ? value->c_str() : nullptr);
      });
}

}  // namespace duplane

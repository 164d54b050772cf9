#pragma once

// The text forms of property values as CIM-XML carries them: "TRUE"/"FALSE" for booleans,
// decimal integers (a "0x" hexadecimal form is read too), reals in the shortest exact decimal
// form, char16 as one UTF-8 character, datetimes in their CIM form. Pure functions.

#include <string>
#include <string_view>
#include <vector>

#include "platform/cim/framework/instance.h"

namespace cimple {

// The texts of a property feature's value: one for a scalar, one per element for an array.
// False (and nothing written) when the property is null or the feature is no property.
bool value_texts(const Instance* instance, const Meta_Feature* feature,
                 std::vector<std::string>* texts);

// Sets a property feature from texts (exactly one for a scalar). On failure returns false,
// leaves the property as it was and writes a message naming the feature and the text.
bool set_value_from_texts(Instance* instance, const Meta_Feature* feature,
                          const std::vector<std::string>& texts, std::string* error);

// Parses one scalar text of `type` into the matching Property<T>; false when it is malformed or
// out of range.
bool parse_scalar(Type type, std::string_view text, void* property);

}  // namespace cimple

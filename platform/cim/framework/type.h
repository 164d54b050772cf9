#pragma once

// The CIM value types a feature of a class can have, and their names as CIM-XML and MOF
// write them ("uint16", "datetime", ...). Pure functions, safe from any thread.

#include <cstdint>
#include <string_view>

namespace cimple {

enum class Type : uint8_t {
  BOOLEAN,
  UINT8,
  SINT8,
  UINT16,
  SINT16,
  UINT32,
  SINT32,
  UINT64,
  SINT64,
  REAL32,
  REAL64,
  CHAR16,
  STRING,
  DATETIME,
};

// The lower-case CIM name of `type` ("boolean", "sint32", ...).
const char* type_name(Type type);

// The type whose CIM name is `name` (letter case ignored); false when none is.
bool type_from_name(std::string_view name, Type* type);

// True for the eight integer types.
bool is_integer(Type type);
bool is_signed_integer(Type type);
bool is_real(Type type);

}  // namespace cimple

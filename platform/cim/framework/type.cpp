/*
 * Maps CIM types to their names and back through one table indexed by the enumerator's value, and
 * sorts types into numeric families by comparing enumerators.
 */
#include "platform/cim/framework/type.h"

#include "platform/cim/framework/text_compare.h"

namespace cimple {
namespace {

// Must keep the order of the enumerators in Type, since both lookups use the position as the
// value: "sint8" at index 2 is Type::SINT8.
constexpr const char* kNames[] = {"boolean", "uint8",  "sint8",  "uint16", "sint16",
                                  "uint32",  "sint32", "uint64", "sint64", "real32",
                                  "real64",  "char16", "string", "datetime"};

}  // namespace

const char* type_name(Type type) { return kNames[static_cast<int>(type)]; }

bool type_from_name(std::string_view name, Type* type) {
  // DATETIME serves as the last index, so an enumerator added after it would not be found.
  for (int i = 0; i <= static_cast<int>(Type::DATETIME); ++i) {
    if (equal_ignoring_case(name, kNames[i])) {
      *type = static_cast<Type>(i);
      return true;
    }
  }
  return false;
}

// Relies on the integer enumerators standing together, from UINT8 to SINT64.
bool is_integer(Type type) { return type >= Type::UINT8 && type <= Type::SINT64; }

bool is_signed_integer(Type type) {
  return type == Type::SINT8 || type == Type::SINT16 || type == Type::SINT32 ||
         type == Type::SINT64;
}

bool is_real(Type type) { return type == Type::REAL32 || type == Type::REAL64; }

}  // namespace cimple

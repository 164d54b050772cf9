#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/guid.h"

// The type library description: our own text file that declares a library's interfaces,
// enumerations and coclasses. The build-time generator turns it into C++ (interfaces, GUID
// constants, enumerations, dispatch tables); the module carries the same text as its TYPELIB 1
// resource, from which registration takes the library's identity.
//
// Format (one declaration per line; '#' starts a comment; blocks end at the next top-level word):
//   library <Name>
//     uuid <GUID>            version <major>.<minor>      lcid <number>      help "<text>"
//   enum <Name>
//     <CONSTANT> = <value> ["<help>"]     (a library's result codes carry their texts so)
//   interface <Name> : <Base>
//     uuid <GUID>            flags <dual|oleautomation|nonextensible|custom>...
//     slot <first own vtable slot>                        help "<text>"
//     <DISPID> <method|get|put|putref> <Name> (<parameters>) [restricted] ["<help>"]
//   coclass <Name>
//     uuid <GUID>            default <Interface>          creatable          help "<text>"
// Parameters are separated by ';', each "[in|out|retval, ...] <Type> [<name>]" ([in, out] is
// refused; at most kMaxParameters of limits.h per member, the [retval] included) with the types
// BSTR LONG ULONG LONGLONG ULONGLONG BYTE SHORT VARIANT_BOOL DATE DOUBLE VARIANT SAFEARRAY(BSTR),
// the library's enumerations and interfaces (an interface may be named before its block), IUnknown
// and IDispatch, with '*' for each level of indirection. A parameter without a name (a property
// setter's usually) has none in the library either.
namespace com::typelib {

enum class TypeKind {
  kBstr, kLong, kUlong, kLonglong, kUlonglong, kByte, kShort, kVariantBool, kDate, kDouble,
  kVariant, kBstrArray, kEnum, kInterface,
};

struct Type {
  TypeKind kind = TypeKind::kLong;
  std::string name;  // enumeration or interface name (IUnknown and IDispatch included)
  int indirection = 0;
};

struct Parameter {
  std::string name;
  bool in = false;
  bool out = false;
  bool retval = false;
  Type type;
};

enum class MemberKind { kMethod, kGet, kPut, kPutRef };

struct Member {
  std::int32_t dispid = 0;
  MemberKind kind = MemberKind::kMethod;
  std::string name;
  std::vector<Parameter> parameters;
  bool restricted = false;
  std::string help;
};

struct Interface {
  std::string name;
  std::string base;
  GUID iid = GUID_NULL;
  bool dual = false;
  bool oleautomation = false;
  bool extensible = true;
  int first_slot = -1;
  std::string help;
  std::vector<Member> members;

  // Answers IDispatch (dual); a custom interface has only its vtable.
  bool dispatchable() const { return dual; }
};

struct Constant {
  std::string name;
  std::int32_t value = 0;
  std::string help;  // the constant's text, or empty
};

struct Enumeration {
  std::string name;
  std::vector<Constant> constants;
};

struct Coclass {
  std::string name;
  GUID clsid = GUID_NULL;
  std::string default_interface;
  bool creatable = false;
  std::string help;
};

struct Library {
  std::string name;
  GUID libid = GUID_NULL;
  std::uint16_t major = 0;
  std::uint16_t minor = 0;
  std::uint32_t lcid = 0;
  std::string help;
  std::vector<Enumeration> enumerations;
  std::vector<Interface> interfaces;  // in declaration order; a base comes before its derived
  std::vector<Coclass> coclasses;

  const Interface* FindInterface(std::string_view name) const;
  // The number of vtable slots of `name` (IUnknown 3, IDispatch 7, a library interface its
  // first slot plus one per member); -1 for an unknown name.
  int SlotCount(std::string_view name) const;
};

// Reads and checks a description. On failure returns false and sets `error` to
// "<source>:<line>: <what is wrong>".
bool ParseLibrary(std::string_view text, std::string_view source, Library* library, std::string* error);

}  // namespace com::typelib

// lumivane-typelib-gen DESCRIPTION HEADER SOURCE INCLUDE
//
// Reads a type library description and writes the C++ that its users compile: HEADER with the
// GUID constants, enumerations and interfaces (vtables in slot order), SOURCE with the
// per-interface dispatch tables. INCLUDE is the path by which SOURCE includes HEADER. Exits
// with 1 and a message naming the file and line when the description is wrong.
#include <fstream>
#include <iostream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/com/typelib/description.h"
#include "platform/os/option_reader.h"

namespace {

using namespace com::typelib;

bool DerivesFromDispatch(const Library& library, const std::string& name) {
  if (name == "IDispatch") return true;
  const Interface* i = library.FindInterface(name);
  return i && DerivesFromDispatch(library, i->base);
}

std::string BaseCppType(const Type& t) {
  switch (t.kind) {
    case TypeKind::kBstr: return "BSTR";
    case TypeKind::kLong: return "LONG";
    case TypeKind::kUlong: return "ULONG";
    case TypeKind::kLonglong: return "LONGLONG";
    case TypeKind::kUlonglong: return "ULONGLONG";
    case TypeKind::kByte: return "BYTE";
    case TypeKind::kShort: return "SHORT";
    case TypeKind::kVariantBool: return "VARIANT_BOOL";
    case TypeKind::kDate: return "DATE";
    case TypeKind::kDouble: return "DOUBLE";
    case TypeKind::kVariant: return "VARIANT";
    case TypeKind::kBstrArray: return "SAFEARRAY*";
    case TypeKind::kEnum:
    case TypeKind::kInterface: return t.name;
  }
  return "";
}

std::string CppType(const Type& t) { return BaseCppType(t) + std::string(static_cast<std::size_t>(t.indirection), '*'); }

std::string VarType(const Library& library, const Type& t) {
  switch (t.kind) {
    case TypeKind::kBstr: return "VT_BSTR";
    case TypeKind::kLong: case TypeKind::kEnum: return "VT_I4";
    case TypeKind::kUlong: return "VT_UI4";
    case TypeKind::kLonglong: return "VT_I8";
    case TypeKind::kUlonglong: return "VT_UI8";
    case TypeKind::kByte: return "VT_UI1";
    case TypeKind::kShort: return "VT_I2";
    case TypeKind::kVariantBool: return "VT_BOOL";
    case TypeKind::kDate: return "VT_DATE";
    case TypeKind::kDouble: return "VT_R8";
    case TypeKind::kVariant: return "VT_VARIANT";
    case TypeKind::kBstrArray: return "VT_ARRAY | VT_BSTR";
    case TypeKind::kInterface: return DerivesFromDispatch(library, t.name) ? "VT_DISPATCH" : "VT_UNKNOWN";
  }
  return "VT_EMPTY";
}

std::string MethodName(const Member& m) {
  switch (m.kind) {
    case MemberKind::kGet: return "get_" + m.name;
    case MemberKind::kPut: return "put_" + m.name;
    case MemberKind::kPutRef: return "putref_" + m.name;
    case MemberKind::kMethod: break;
  }
  return m.name;
}

std::string Argument(const Parameter& p, unsigned k) {
  const std::string i = std::to_string(k);
  const std::string base = BaseCppType(p.type);
  if (p.out) {
    if (p.type.kind == TypeKind::kVariant) return "f.OutVariant(" + i + ")";
    if (p.type.kind == TypeKind::kInterface) return "f.OutInterface<" + base + ">(" + i + ")";
    if (p.type.kind == TypeKind::kEnum) return "reinterpret_cast<" + base + "*>(f.Out<LONG>(" + i + "))";
    return "f.Out<" + base + ">(" + i + ")";
  }
  if (p.type.kind == TypeKind::kVariant) return "f.InVariant(" + i + ")";
  if (p.type.kind == TypeKind::kInterface) return "f.Interface<" + base + ">(" + i + ")";
  if (p.type.kind == TypeKind::kEnum) return "static_cast<" + base + ">(f.In<LONG>(" + i + "))";
  return "f.In<" + base + ">(" + i + ")";
}

// The C++ name of a parameter: its own, or for one the library leaves unnamed "value" (a
// property setter's) or "arg<k>".
std::string CppName(const Member& m, std::size_t k) {
  if (!m.parameters[k].name.empty()) return m.parameters[k].name;
  return m.kind == MemberKind::kMethod ? "arg" + std::to_string(k) : "value";
}

std::string ParameterList(const Member& m) {
  std::string list;
  for (std::size_t k = 0; k < m.parameters.size(); ++k) {
    list += (k ? ", " : "") + CppType(m.parameters[k].type) + " " + CppName(m, k);
  }
  return list;
}

// The members of `i` and of its library bases, the bases' first.
std::vector<const Member*> AllMembers(const Library& lib, const Interface& i) {
  std::vector<const Member*> members;
  if (const Interface* base = lib.FindInterface(i.base)) members = AllMembers(lib, *base);
  for (const Member& m : i.members) members.push_back(&m);
  return members;
}

// I::Guard<Impl>: derives from an implementation class and overrides every member of I (its
// library bases' included) with a call of Impl's that no C++ exception leaves (com::GuardCall).
// com::Instance puts the guards of an object's interfaces above its class.
void WriteGuard(const Library& lib, const Interface& i, std::ostream& out) {
  const std::vector<const Member*> members = AllMembers(lib, i);
  out << "template <class Impl>\nstruct " << i.name << "::Guard : Impl {\n";
  std::set<std::string> names;
  for (const Member* m : members) {
    if (names.insert(MethodName(*m)).second) out << "  using Impl::" << MethodName(*m) << ";\n";
  }
  for (const Member* m : members) {
    out << "  HRESULT " << MethodName(*m) << "(" << ParameterList(*m) << ") override {\n"
        << "    return com::GuardCall(this, [&] { return Impl::" << MethodName(*m) << "(";
    for (std::size_t k = 0; k < m->parameters.size(); ++k) out << (k ? ", " : "") << CppName(*m, k);
    out << "); });\n  }\n";
  }
  out << "};\n\n";
}

std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out + "\"";
}

std::string GuidConstant(const GUID& g) {
  char text[64];
  std::snprintf(text, sizeof text, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", g.Data1, g.Data2, g.Data3,
                g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return std::string("com::MakeGuid(\"") + text + "\")";
}

void WriteHeader(const Library& lib, const std::string& source, std::ostream& out) {
  out << "// Generated from " << source << " by lumivane-typelib-gen: do not edit.\n#pragma once\n\n"
      << "#include \"platform/com/dispatch_table.h\"\n#include \"platform/com/guard.h\"\n"
      << "#include \"platform/com/safearray.h\"\n\n";
  out << "// " << (lib.help.empty() ? lib.name : lib.help) << "\n";
  out << "inline constexpr GUID LIBID_" << lib.name << " = " << GuidConstant(lib.libid) << ";\n\n";
  for (const Enumeration& e : lib.enumerations) {
    out << "enum " << e.name << " : std::int32_t {\n";
    for (const Constant& c : e.constants) out << "  " << c.name << " = " << c.value << ",\n";
    out << "};\n\n";
    bool texts = false;
    for (const Constant& c : e.constants) texts |= !c.help.empty();
    if (!texts) continue;
    // The first constant with a value speaks for it.
    out << "// The text of a " << e.name << " value, or null for a value without one.\n"
        << "inline const char* " << e.name << "_Text(std::int32_t value) {\n  switch (value) {\n";
    std::set<std::int32_t> values;
    for (const Constant& c : e.constants) {
      if (!c.help.empty() && values.insert(c.value).second) out << "    case " << c.value << ": return " << Quoted(c.help) << ";\n";
    }
    out << "    default: return nullptr;\n  }\n}\n\n";
  }
  for (const Interface& i : lib.interfaces) out << "struct " << i.name << ";\n";
  for (const Interface& i : lib.interfaces) out << "inline constexpr IID IID_" << i.name << " = " << GuidConstant(i.iid) << ";\n";
  for (const Coclass& c : lib.coclasses) out << "inline constexpr CLSID CLSID_" << c.name << " = " << GuidConstant(c.clsid) << ";\n";
  out << "\n";
  for (const Interface& i : lib.interfaces) {
    if (!i.help.empty()) out << "// " << i.help << "\n";
    out << "struct " << i.name << " : " << i.base << " {\n"
        << "  static constexpr IID kIid = IID_" << i.name << ";\n  using Base = " << i.base << ";\n";
    if (i.dispatchable()) out << "  static const com::DispatchTable kDispatch;\n";
    out << "  template <class Impl>\n  struct Guard;\n\n";
    int slot = i.first_slot;
    for (const Member& m : i.members) {
      out << "  // slot " << slot++ << ", DISPID " << m.dispid << (m.help.empty() ? "" : ": " + m.help) << "\n";
      out << "  virtual HRESULT " << MethodName(m) << "(" << ParameterList(m) << ") = 0;\n";
    }
    out << "};\n\n";
  }
  for (const Interface& i : lib.interfaces) WriteGuard(lib, i, out);
}

void WriteSource(const Library& lib, const std::string& source, const std::string& include, std::ostream& out) {
  out << "// Generated from " << source << " by lumivane-typelib-gen: do not edit.\n#include \"" << include << "\"\n\n"
      << "namespace {\n\nconstexpr com::LibraryIdentity kLibrary = {LIBID_" << lib.name << ", " << lib.major << ", "
      << lib.minor << ", " << lib.lcid << "};\n\n";
  for (const Interface& i : lib.interfaces) {
    if (!i.dispatchable()) continue;
    for (const Member& m : i.members) {
      const std::string id = i.name + "_" + MethodName(m);
      out << "const com::ParamInfo kParams_" << id << "[] = {\n";
      for (const Parameter& p : m.parameters) {
        std::string flags = p.in ? "com::kParamIn" : "";
        if (p.out) flags += std::string(flags.empty() ? "" : " | ") + "com::kParamOut";
        if (p.retval) flags += " | com::kParamRetval";
        const std::string iid = p.type.kind != TypeKind::kInterface ? "nullptr" : "&" + p.type.name + "::kIid";
        out << "    {" << VarType(lib, p.type) << ", " << flags << ", " << iid << "},\n";
      }
      if (m.parameters.empty()) out << "    {VT_EMPTY, 0, nullptr},\n";
      out << "};\n";
      out << "HRESULT Call_" << id << "(IDispatch* self, [[maybe_unused]] com::CallFrame& f) {\n  return static_cast<"
          << i.name << "*>(self)->" << MethodName(m) << "(";
      for (std::size_t k = 0; k < m.parameters.size(); ++k) {
        out << (k ? ", " : "") << Argument(m.parameters[k], static_cast<unsigned>(k));
      }
      out << ");\n}\n";
    }
    out << "const com::MemberInfo kMembers_" << i.name << "[] = {\n";
    static const char* kKinds[] = {"kMethod", "kGet", "kPut", "kPutRef"};
    for (const Member& m : i.members) {
      const std::string id = i.name + "_" + MethodName(m);
      out << "    {" << m.dispid << ", com::MemberKind::" << kKinds[static_cast<int>(m.kind)] << ", " << Quoted(m.name)
          << ", kParams_" << id << ", " << m.parameters.size() << ", &Call_" << id << "},\n";
    }
    if (i.members.empty()) out << "    {0, com::MemberKind::kMethod, \"\", nullptr, 0, nullptr},\n";
    out << "};\n\n";
  }
  out << "}  // namespace\n\n";
  for (const Interface& i : lib.interfaces) {
    if (!i.dispatchable()) continue;
    const Interface* base = lib.FindInterface(i.base);
    out << "const com::DispatchTable " << i.name << "::kDispatch = {" << Quoted(i.name) << ", &IID_" << i.name
        << ", &kLibrary, " << (base && base->dispatchable() ? "&" + base->name + "::kDispatch" : "nullptr")
        << ", kMembers_" << i.name << ", " << i.members.size() << "};\n";
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string description, header_path, source_path, include;
  os::OptionReader reader("lumivane-typelib-gen");
  reader.Operand(os::TextValue(&description, "DESCRIPTION"), "the type library description to read");
  reader.Operand(os::TextValue(&header_path, "HEADER"), "the header to write");
  reader.Operand(os::TextValue(&source_path, "SOURCE"), "the source of the dispatch tables to write");
  reader.Operand(os::TextValue(&include, "INCLUDE"), "the path by which SOURCE includes HEADER");
  if (const std::optional<int> exit_status = reader.Read(argc, argv)) return *exit_status;
  std::ifstream in(description, std::ios::binary);
  if (!in) {
    std::cerr << "lumivane-typelib-gen: cannot read '" << description << "'\n";
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  Library library;
  std::string error;
  if (!ParseLibrary(text.str(), description, &library, &error)) {
    std::cerr << error << "\n";
    return 1;
  }
  std::ofstream header(header_path), source(source_path);
  WriteHeader(library, description, header);
  WriteSource(library, description, include, source);
  header.close();
  source.close();
  if (!header || !source) {
    std::cerr << "lumivane-typelib-gen: cannot write '" << header_path << "' or '" << source_path << "'\n";
    return 1;
  }
  return 0;
}

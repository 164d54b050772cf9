// The description reader on small libraries: what it accepts and how it names what it refuses.
#include <gtest/gtest.h>

#include <string>

#include "platform/com/typelib/description.h"
#include "platform/com/typelib/limits.h"

namespace {

using com::typelib::kMaxParameters;
using com::typelib::Library;
using com::typelib::ParseLibrary;

// A library whose one dual interface has the member line `member` (on line 7).
std::string WithMember(const std::string& member) {
  return "library Test\n"
         "  uuid 0C1D2E3F-4A5B-4C6D-8E7F-8091A2B3C4D5\n"
         "interface ITest : IDispatch\n"
         "  uuid 1D2E3F40-5B6C-4D7E-9F80-91A2B3C4D5E6\n"
         "  flags dual\n"
         "  slot 7\n" +
         member + "\n";
}

// A method Wide with `count` parameters: LONG inputs, the last an [out, retval].
std::string WideMethod(unsigned count) {
  std::string parameters;
  for (unsigned k = 0; k + 1 < count; ++k) parameters += "[in] LONG a" + std::to_string(k) + "; ";
  return "  1 method Wide (" + parameters + "[out, retval] LONG* result)";
}

TEST(DescriptionTest, RefusesWhatTheRuntimeCannotCallWithTheLineAndTheReason) {
  struct Case {
    const char* what;
    std::string member;
    const char* error;  // empty: accepted
  } cases[] = {
      {"[in] and [out] apart", "  1 method Swap ([in] LONG a; [out] LONG* b)", ""},
      {"[in, out]", "  1 method Swap ([in, out] LONG* value)",
       "test.tld:7: [in, out] parameter 'LONG* value' is not supported: declare an [in] and an [out] parameter"},
      {"[out, in]", "  1 method Swap ([out, in] VARIANT* value)",
       "test.tld:7: [in, out] parameter 'VARIANT* value' is not supported: declare an [in] and an [out] parameter"},
      {"as many parameters as a call frame holds", WideMethod(kMaxParameters), ""},
      {"one parameter more", WideMethod(kMaxParameters + 1),
       "test.tld:7: Wide declares 33 parameters; at most 32 are supported, its [retval] included"},
  };
  for (const Case& c : cases) {
    Library library;
    std::string error;
    const bool parsed = ParseLibrary(WithMember(c.member), "test.tld", &library, &error);
    if (*c.error) {
      EXPECT_FALSE(parsed) << c.what;
      EXPECT_EQ(error, c.error) << c.what;
    } else {
      ASSERT_TRUE(parsed) << c.what << ": " << error;
      ASSERT_EQ(library.interfaces.size(), 1u) << c.what;
      EXPECT_EQ(library.interfaces[0].members.size(), 1u) << c.what;
    }
  }
}

}  // namespace

namespace {

// Two interfaces that name each other: the first before the second's block.
constexpr const char* kMutual =
    "library Test\n"
    "  uuid 0C1D2E3F-4A5B-4C6D-8E7F-8091A2B3C4D5\n"
    "interface IServer : IDispatch\n"
    "  uuid 1D2E3F40-5B6C-4D7E-9F80-91A2B3C4D5E6\n"
    "  flags dual\n"
    "  slot 7\n"
    "  1 get Disks ([out, retval] IDisks** pVal)\n"
    "  2 put Name ([in] BSTR)\n"
    "interface IDisks : IDispatch\n"
    "  uuid 2E3F4051-6C7D-4E8F-A091-B2C3D4E5F607\n"
    "  flags dual\n"
    "  slot 7\n"
    "  1 get Server ([out, retval] IServer** pVal)\n";

TEST(DescriptionTest, InterfacesMayBeNamedBeforeTheirBlockAndSettersStayUnnamed) {
  Library library;
  std::string error;
  ASSERT_TRUE(ParseLibrary(kMutual, "test.tld", &library, &error)) << error;
  ASSERT_EQ(library.interfaces.size(), 2u);
  const auto& disks = library.interfaces[0].members[0].parameters[0];
  EXPECT_EQ(disks.type.kind, com::typelib::TypeKind::kInterface);
  EXPECT_EQ(disks.type.name, "IDisks");
  EXPECT_EQ(library.interfaces[0].members[1].parameters[0].name, "");

  struct Case {
    const char* what;
    std::string text;
    const char* error;
  } cases[] = {
      {"a name no block declares",
       std::string(kMutual).append("  2 method Find ([in] IMissing* where)\n"),
       "test.tld:14: unknown type 'IMissing'"},
      {"an undeclared name by value",
       std::string(kMutual).append("  2 method Find ([in] IMissing where)\n"),
       "test.tld:14: unknown type 'IMissing'"},
      {"a later enumeration is no interface",
       std::string(kMutual).append("  2 method Find ([in] COLOUR* c)\nenum COLOUR\n  RED = 0\n"),
       "test.tld:14: unknown type 'COLOUR'"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(ParseLibrary(c.text, "test.tld", &library, &error)) << c.what;
    EXPECT_EQ(error, c.error) << c.what;
  }
}

}  // namespace

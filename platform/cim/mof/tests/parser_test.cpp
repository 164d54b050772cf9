// Reading MOF: what the reader accepts and the faults it names with file and line.

#include <gtest/gtest.h>

#include "platform/cim/mof/lexer.h"
#include "platform/cim/mof/parser.h"
#include "platform/cim/mof/resolved.h"

namespace mof {
namespace {

// Parses under the name "test.mof", which the expected messages begin with. No include directories
// are given, so an include has nowhere to be found.
Schema read(const std::string& text) {
  Schema schema;
  read_text("test.mof", text, {}, &schema);
  return schema;
}

// "\x" escapes take up to four hexadecimal digits of either case; hexadecimal numbers run to
// the first character that is no digit.
TEST(LexerTest, HexadecimalEscapesAndNumbersTakeDigitsOfEitherCase) {
  struct Case {
    const char* text;
    Token::Kind kind;
    const char* token;  // null when the text is refused
  };
  // In "\x00041" the escape ends after 0004 and the 1 is an ordinary character. The expected text
  // is split into "\x04" "1" because a C++ hexadecimal escape has no length limit and would
  // swallow the 1. The refused cases cover an escape without digits, a value of 0x80 and a number
  // that runs into a letter.
  const Case cases[] = {
      {"\"\\x41\\X6a\\x7F\"", Token::Kind::STRING, "Aj\x7f"},
      {"\"\\x0041z\"", Token::Kind::STRING, "Az"},
      {"\"\\x00041\"", Token::Kind::STRING, "\x04" "1"},
      {"'\\x4a'", Token::Kind::CHAR, "J"},
      {"\"\\xg\"", Token::Kind::STRING, nullptr},
      {"\"\\x80\"", Token::Kind::STRING, nullptr},
      {"0x1fA;", Token::Kind::INTEGER, "0x1fA"},
      {"0x1fAg", Token::Kind::INTEGER, nullptr},
      {"0XfF", Token::Kind::INTEGER, "0XfF"},
  };
  for (const Case& c : cases) {
    Lexer lexer("test.mof", c.text);
    if (c.token == nullptr) {
      // The fault has to come from the very first token; `kind` is not looked at for these cases.
      EXPECT_THROW(lexer.next(), Mof_Error) << c.text;
      continue;
    }
    const Token token = lexer.next();
    // Numbers keep their source spelling, including the prefix and the case of the digits.
    EXPECT_EQ(token.kind, c.kind) << c.text;
    EXPECT_EQ(token.text, c.token) << c.text;
  }
}

TEST(ParserTest, ReadsClassesWithQualifiersDefaultsReferencesAndMethods) {
  Schema schema = read(R"(
    // a comment
    Qualifier Key : boolean = false, Scope(property, reference), Flavor(DisableOverride);
    [Abstract, Description("first" " second")]
    class A_Base { [Key] string Id; uint16 Codes[] = {1, 2, 0x10}; real64 R = 1.5e2; };
    [Association] class A_Link : A_Base {
      [Key] A_Base REF Left;
      A_Base REF Right;
      uint32 Go([In, Out] string Text, [Out] A_Base REF Made[], [In(false), Out] sint8 N);
    };
  )");
  ASSERT_EQ(schema.classes.size(), 2u);
  const Class& base = schema.classes[0];
  // Index 1 is Description, after Abstract. Adjacent string literals are joined into one element,
  // and the space comes from inside the second literal.
  EXPECT_EQ(base.qualifiers[1].value.elements[0], "first second");
  ASSERT_EQ(base.features.size(), 3u);
  // Elements stay as written, "0x10" included; they are converted to numbers later, when resolve()
  // checks the range.
  EXPECT_EQ(base.features[1].default_value.elements, (std::vector<std::string>{"1", "2", "0x10"}));
  EXPECT_TRUE(base.features[1].type.array);
  EXPECT_EQ(base.features[2].default_value.kind, Value::Kind::REAL);
  const Class& link = schema.classes[1];
  EXPECT_EQ(link.super_name, "A_Base");
  EXPECT_EQ(link.features[0].kind, Feature::Kind::REFERENCE);
  EXPECT_EQ(link.features[0].type.ref_class, "A_Base");
  const Feature& go = link.features[2];
  EXPECT_EQ(go.kind, Feature::Kind::METHOD);
  ASSERT_EQ(go.parameters.size(), 3u);
  EXPECT_TRUE(go.parameters[1].type.is_reference());
  EXPECT_TRUE(go.parameters[1].type.array);
  // Declared as "Key" but stored under the lower-case name.
  EXPECT_EQ(schema.qualifier_declarations.count("key"), 1u);
}

TEST(ParserTest, FaultsNameTheLineAndWhatWasExpected) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"class A {\n string x\n};", "test.mof:3: expected ';' after x in class A, found '}'"},
      {"class A { float x; };", "test.mof:1: unknown type 'float' in class A"},
      {"class A { string s = \"open; };", "test.mof:1: string is not closed"},
      {"instance of A { };", "test.mof:1: instance declarations are not supported"},
      {"class A {};\nclass A {};", "test.mof:2: class A is declared twice"},
      {"/* never closed", "test.mof:1: comment is not closed"},
      {"class A { string s = \"\\q\"; };", "test.mof:1: unknown escape '\\q'"},
      {"#pragma include (\"missing.mof\")", "test.mof:1: cannot find included file 'missing.mof'"},
      {"class A { uint8 x = 12ab; };", "test.mof:1: malformed number '12a'"},
  };
  for (const Case& c : cases) {
    try {
      read(c.text);
      // ADD_FAILURE records the failure and carries on, so the remaining cases still run.
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const Mof_Error& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

// These texts parse without a fault; it is resolve() that refuses them. The integer cases sit just
// outside or well beyond the range: -129 is one below the lowest sint8, 300 is above the uint8
// maximum of 255, and -1 checks that a negative number is not wrapped.
TEST(ResolveTest, FaultsOfTheClassGraphAreNamed) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"class A : Missing {};", "test.mof:1: class Missing is not declared"},
      {"class A { B REF r; };", "test.mof:1: reference r names class B, which is not declared"},
      {"class A : B {};\nclass B : A {};", "test.mof:1: class A derives from itself"},
      {"class A { uint8 x = 300; };", "test.mof:1: default '300' of x is not a uint8"},
      {"class A { uint8 x = -1; };", "test.mof:1: default '-1' of x is not a uint8"},
      {"class A { sint8 x = -129; };", "test.mof:1: default '-129' of x is not a sint8"},
      {"class A { string x[] = \"a\"; };", "test.mof:1: default of x must be an array"},
      {"class A { boolean b = 1; };", "test.mof:1: default '1' of b is not a boolean"},
      {"class A { string x; };\nclass B : A { uint8 x; };",
       "test.mof:2: feature x of class B changes the type it inherits from A"},
      {"class A { string name_space; };", "test.mof:1: feature name name_space is reserved"},
  };
  for (const Case& c : cases) {
    try {
      // The empty list asks for every class, in the order of declaration. That is why the cycle
      // between A and B is reported for A.
      resolve(read(c.text), {});
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const Mof_Error& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

TEST(ResolveTest, RequestedClassesBringWhatTheyNeedAfterTheirSuperclasses) {
  Schema schema = read(R"(
    class S_Root { string Id; };
    class S_Other : S_Root { };
    class S_Target : S_Root { };
    class S_Unused { };
    [Association] class S_Link : S_Root { S_Target REF T; };
  )");
  // S_Link first pulls in its superclass S_Root, then is added itself. S_Target waits in the queue
  // until drain(), by which time S_Root is done and is not added again. S_Other and S_Unused are
  // named by nobody and stay out.
  std::vector<Resolved_Class> classes = resolve(schema, {"S_Link"});
  std::vector<std::string> names;
  for (const Resolved_Class& c : classes) names.push_back(c.name);
  EXPECT_EQ(names, (std::vector<std::string>{"S_Root", "S_Link", "S_Target"}));
  EXPECT_TRUE(classes[1].flags & ASSOCIATION);
}

TEST(ResolveTest, ParameterDirectionsFollowInAndOut) {
  Schema schema = read(R"(
    class P_A { uint32 M(string a, [In] string b, [Out] string c, [In, Out] string d,
                         [In(false), Out] string e); };
  )");
  std::vector<Resolved_Class> classes = resolve(schema, {});
  const Resolved_Feature& m = classes[0].features[0];
  std::vector<uint32_t> directions;
  // Masks out the other flags, so the comparison covers direction alone.
  for (const Resolved_Feature& p : m.parameters) directions.push_back(p.flags & (IN | OUT));
  // In the order a to e: no qualifier means input, In alone input, Out alone output, both give
  // both, and In(false) with Out gives output.
  EXPECT_EQ(directions, (std::vector<uint32_t>{IN, IN, OUT, IN | OUT, OUT}));
}

}  // namespace
}  // namespace mof

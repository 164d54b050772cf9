/*
 * Turns the text of a type library description into a Library, one line at a time, and stops at
 * the first error with a message that names source and line. Each line is split into tokens; a
 * heading word opens a block, and other lines go to the handler of the open block, which fills in
 * the library or its newest enumeration, interface or coclass. Declarations must precede their
 * use, except for interfaces named through a pointer, which are noted and checked at the end. That
 * final pass also makes the checks that need the whole text, such as absent GUIDs.
 */
#include "platform/com/typelib/description.h"

#include <cctype>
#include <charconv>
#include <map>
#include <set>

#include "platform/com/typelib/limits.h"

namespace com::typelib {

const Interface* Library::FindInterface(std::string_view name) const {
  for (const Interface& i : interfaces) {
    if (i.name == name) return &i;
  }
  return nullptr;
}

// Counts vtable slots with the inherited ones included: three for IUnknown, four more for
// IDispatch. An interface whose first slot is 7 and that has 5 members gives 12, the slot where an
// interface derived from it must start. An unknown name gives -1, which the parser also uses as
// its test for existence.
int Library::SlotCount(std::string_view name) const {
  if (name == "IUnknown") return 3;
  if (name == "IDispatch") return 7;
  const Interface* i = FindInterface(name);
  return i ? i->first_slot + static_cast<int>(i->members.size()) : -1;
}

namespace {

// A line split into words, quoted strings and one parenthesised group.
struct Token {
  enum Kind { kWord, kString, kGroup } kind;
  std::string text;
};

// Serves one Run: the line counter, the declared names and the open block carry over from line to
// line and are not reset.
class Parser {
 public:
  Parser(std::string_view source, Library* library, std::string* error)
      : source_(source), library_(library), error_(error) {}

  bool Run(std::string_view text) {
    std::size_t start = 0;
    while (start <= text.size()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string_view::npos) end = text.size();
      ++line_;
      if (!Line(text.substr(start, end - start))) return false;
      start = end + 1;
    }
    return Finish();
  }

 private:
  enum class Block { kNone, kLibrary, kEnum, kInterface, kCoclass };

  bool Fail(const std::string& what) {
    *error_ = std::string(source_) + ":" + std::to_string(line_) + ": " + what;
    return false;
  }

  bool Tokenize(std::string_view line, std::vector<Token>* tokens) {
    std::size_t i = 0;
    while (i < line.size()) {
      const char c = line[i];
      // A '#' starts a comment only where a token could start; within a word, a string or a group
      // it is ordinary text.
      if (c == '#') break;
      if (std::isspace(static_cast<unsigned char>(c))) {
        ++i;
      } else if (c == '"') {
        std::string text;
        ++i;
        while (i < line.size() && line[i] != '"') {
          // A backslash makes the next character literal, so \" gives a quote and \n gives the
          // letter n.
          if (line[i] == '\\' && i + 1 < line.size()) ++i;
          text.push_back(line[i++]);
        }
        if (i >= line.size()) return Fail("unterminated string");
        ++i;
        tokens->push_back({Token::kString, text});
      } else if (c == '(') {
        std::size_t close = i;
        // Depth is counted so that the inner pair in (SAFEARRAY(BSTR) names) does not end the
        // group. The group must close on the same line.
        for (int depth = 0; close < line.size(); ++close) {
          if (line[close] == '(') ++depth;
          if (line[close] == ')' && --depth == 0) break;
        }
        if (close >= line.size()) return Fail("missing ')'");
        tokens->push_back({Token::kGroup, std::string(line.substr(i + 1, close - i - 1))});
        i = close + 1;
      } else {
        std::string text;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])) && line[i] != '(' && line[i] != '"') {
          text.push_back(line[i++]);
        }
        tokens->push_back({Token::kWord, text});
      }
    }
    return true;
  }

  bool Guid(const std::vector<Token>& t, GUID* guid) {
    if (t.size() != 2 || t[1].kind != Token::kWord) return Fail("uuid needs one GUID");
    const auto parsed = ParseGuid(t[1].text);
    if (!parsed) return Fail("malformed GUID '" + t[1].text + "'");
    *guid = *parsed;
    return true;
  }

  // Reads decimal or 0x hexadecimal with an optional minus sign, and the whole text must be used
  // up. Magnitudes up to 0xFFFFFFFF pass with either sign, which is wider than a signed 32-bit
  // value, so callers check the range or narrow the value themselves. A bare "0x" is refused: it
  // is too short for the prefix test, and decimal parsing then stops at the x.
  static bool Integer(const std::string& text, std::int64_t* value) {
    const char* end = text.data() + text.size();
    int base = 10;
    const char* begin = text.data();
    bool negative = false;
    if (begin != end && *begin == '-') {
      negative = true;
      ++begin;
    }
    if (end - begin > 2 && begin[0] == '0' && (begin[1] == 'x' || begin[1] == 'X')) {
      begin += 2;
      base = 16;
    }
    std::uint64_t magnitude = 0;
    const auto [p, ec] = std::from_chars(begin, end, magnitude, base);
    if (ec != std::errc() || p != end || begin == end || magnitude > 0xFFFFFFFFull) return false;
    *value = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    return true;
  }

  bool Help(const std::vector<Token>& t, std::string* help) {
    if (t.size() != 2 || t[1].kind != Token::kString) return Fail("help needs one quoted text");
    *help = t[1].text;
    return true;
  }

  // Headings are tested before the open block is consulted, so a heading ends the block above it
  // and no end marker exists. It also means that a constant cannot be called library, enum,
  // interface or coclass.
  bool Line(std::string_view line) {
    std::vector<Token> t;
    if (!Tokenize(line, &t)) return false;
    if (t.empty()) return true;
    if (t[0].kind != Token::kWord) return Fail("a line must start with a word");
    const std::string& word = t[0].text;
    if (word == "library") {
      if (t.size() != 2 || seen_library_) return Fail("one 'library <Name>' line is needed");
      seen_library_ = true;
      library_->name = t[1].text;
      block_ = Block::kLibrary;
      return true;
    }
    if (word == "enum") {
      if (t.size() != 2) return Fail("'enum <Name>' expected");
      if (!NewName(t[1].text)) return false;
      library_->enumerations.push_back({t[1].text, {}});
      block_ = Block::kEnum;
      return true;
    }
    if (word == "interface") {
      if (t.size() != 4 || t[2].text != ":") return Fail("'interface <Name> : <Base>' expected");
      if (!NewName(t[1].text)) return false;
      // The base must already be declared, which also rules out an interface that derives from
      // itself, directly or in a circle.
      if (library_->SlotCount(t[3].text) < 0) return Fail("unknown base interface '" + t[3].text + "'");
      Interface i;
      i.name = t[1].text;
      i.base = t[3].text;
      library_->interfaces.push_back(std::move(i));
      block_ = Block::kInterface;
      return true;
    }
    if (word == "coclass") {
      if (t.size() != 2) return Fail("'coclass <Name>' expected");
      if (!NewName(t[1].text)) return false;
      // GUID_NULL marks the uuid as not read yet; Finish refuses a coclass that still has it.
      library_->coclasses.push_back({t[1].text, GUID_NULL, "", false, ""});
      block_ = Block::kCoclass;
      return true;
    }
    switch (block_) {
      case Block::kLibrary: return LibraryLine(t);
      case Block::kEnum: return EnumLine(t);
      case Block::kInterface: return InterfaceLine(t);
      case Block::kCoclass: return CoclassLine(t);
      case Block::kNone: break;
    }
    return Fail("'" + word + "' outside a block");
  }

  static bool IsName(const std::string& name) {
    if (name.empty() || !(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_')) return false;
    for (char c : name) {
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    }
    return true;
  }

  // Enumerations, their constants, interfaces and coclasses share one set of names, so a constant
  // cannot repeat the name of an interface.
  bool NewName(const std::string& name) {
    if (!IsName(name)) {
      return Fail("'" + name + "' is no name");
    }
    if (!names_.insert(name).second) return Fail("'" + name + "' is declared twice");
    return true;
  }

  bool LibraryLine(const std::vector<Token>& t) {
    const std::string& word = t[0].text;
    if (word == "uuid") return Guid(t, &library_->libid);
    if (word == "help") return Help(t, &library_->help);
    if (word == "lcid") {
      std::int64_t value = 0;
      if (t.size() != 2 || !Integer(t[1].text, &value) || value < 0) return Fail("lcid needs a number");
      library_->lcid = static_cast<std::uint32_t>(value);
      return true;
    }
    if (word == "version") {
      // Any other number of words gives an empty text, which has no dot and fails below. Both
      // parts are decimal unless they start with 0x: 1.10 is minor version 10, which the registry
      // key spells "a".
      const std::string& text = t.size() == 2 ? t[1].text : "";
      const std::size_t dot = text.find('.');
      std::int64_t major = 0, minor = 0;
      if (dot == std::string::npos || !Integer(text.substr(0, dot), &major) || !Integer(text.substr(dot + 1), &minor) ||
          major < 0 || major > 0xFFFF || minor < 0 || minor > 0xFFFF) {
        return Fail("version needs <major>.<minor>");
      }
      library_->major = static_cast<std::uint16_t>(major);
      library_->minor = static_cast<std::uint16_t>(minor);
      return true;
    }
    return Fail("unknown library attribute '" + word + "'");
  }

  bool EnumLine(const std::vector<Token>& t) {
    std::int64_t value = 0;
    const bool help = t.size() == 4 && t[3].kind == Token::kString;
    // Integer accepts up to 0xFFFFFFFF, so the signed range is tested here: 0x80000000 is refused
    // and has to be written as -2147483648.
    if ((t.size() != 3 && !help) || t[1].text != "=" || !Integer(t[2].text, &value) || value < INT32_MIN ||
        value > INT32_MAX) {
      return Fail("'<CONSTANT> = <32-bit value> [\"<help>\"]' expected");
    }
    if (!NewName(t[0].text)) return false;
    library_->enumerations.back().constants.push_back({t[0].text, static_cast<std::int32_t>(value), help ? t[3].text : ""});
    return true;
  }

  bool CoclassLine(const std::vector<Token>& t) {
    Coclass& c = library_->coclasses.back();
    const std::string& word = t[0].text;
    if (word == "uuid") return Guid(t, &c.clsid);
    if (word == "help") return Help(t, &c.help);
    if (word == "creatable" && t.size() == 1) {
      c.creatable = true;
      return true;
    }
    if (word == "default" && t.size() == 2) {
      // Only an interface declared above the coclass is found; the forward references that pointer
      // types allow do not apply here.
      if (!library_->FindInterface(t[1].text)) return Fail("unknown default interface '" + t[1].text + "'");
      c.default_interface = t[1].text;
      return true;
    }
    return Fail("unknown coclass attribute '" + word + "'");
  }

  bool InterfaceLine(const std::vector<Token>& t) {
    Interface& i = library_->interfaces.back();
    const std::string& word = t[0].text;
    if (word == "uuid") return Guid(t, &i.iid);
    if (word == "help") return Help(t, &i.help);
    if (word == "flags") {
      for (std::size_t k = 1; k < t.size(); ++k) {
        if (t[k].text == "dual") {
          i.dual = i.oleautomation = true;
        } else if (t[k].text == "oleautomation") {
          i.oleautomation = true;
        } else if (t[k].text == "nonextensible") {
          i.extensible = false;
        } else if (t[k].text != "custom") {
          return Fail("unknown interface flag '" + t[k].text + "'");
        }
      }
      return true;
    }
    if (word == "slot") {
      std::int64_t slot = 0;
      if (t.size() != 2 || !Integer(t[1].text, &slot)) return Fail("slot needs a number");
      // The number is a cross-check: it must equal the slot count of the base, whose block is
      // closed by now, so its members are all counted. An interface directly on IDispatch has to
      // say 7.
      const int expected = library_->SlotCount(i.base);
      if (slot != expected) {
        return Fail("first slot of " + i.name + " is " + std::to_string(slot) + " but its base " + i.base + " ends at " + std::to_string(expected));
      }
      i.first_slot = static_cast<int>(slot);
      return true;
    }
    return MemberLine(i, t);
  }

  bool ParseType(std::string text, Type* type) {
    // Stars are counted from the end, and blanks between them are dropped: "IFoo* *" leaves IFoo
    // with an indirection of 2.
    while (!text.empty() && (text.back() == '*' || text.back() == ' ')) {
      if (text.back() == '*') ++type->indirection;
      text.pop_back();
    }
    static const std::map<std::string, TypeKind> kBuiltIn = {
        {"BSTR", TypeKind::kBstr}, {"LONG", TypeKind::kLong}, {"ULONG", TypeKind::kUlong},
        {"LONGLONG", TypeKind::kLonglong}, {"ULONGLONG", TypeKind::kUlonglong}, {"BYTE", TypeKind::kByte},
        {"SHORT", TypeKind::kShort}, {"VARIANT_BOOL", TypeKind::kVariantBool}, {"DATE", TypeKind::kDate},
        {"DOUBLE", TypeKind::kDouble}, {"VARIANT", TypeKind::kVariant}, {"SAFEARRAY(BSTR)", TypeKind::kBstrArray},
    };
    if (auto it = kBuiltIn.find(text); it != kBuiltIn.end()) {
      type->kind = it->second;
      return true;
    }
    // An enumeration has to be declared above its use. One that is used earlier through a pointer
    // passes below as an undeclared interface, and Finish then refuses it.
    for (const Enumeration& e : library_->enumerations) {
      if (e.name == text) {
        type->kind = TypeKind::kEnum;
        type->name = text;
        return true;
      }
    }
    // SlotCount is asked rather than FindInterface because IUnknown and IDispatch are valid types
    // without being in the library's list.
    const bool declared = library_->SlotCount(text) >= 0;
    // A pointer to a name not declared yet is an interface that a later block declares (two
    // interfaces may refer to each other); Finish checks that one does.
    if (declared || (type->indirection >= 1 && IsName(text))) {
      type->kind = TypeKind::kInterface;
      type->name = text;
      if (!declared) forward_.push_back({text, line_});
      return type->indirection >= 1 || Fail("interface '" + text + "' must be passed by pointer");
    }
    return Fail("unknown type '" + text + "'");
  }

  bool ParseParameter(std::string text, Parameter* p) {
    auto trim = [](std::string s) {
      const auto a = s.find_first_not_of(" \t");
      const auto b = s.find_last_not_of(" \t");
      return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
    };
    text = trim(text);
    if (!text.empty() && text[0] == '[') {
      const std::size_t close = text.find(']');
      if (close == std::string::npos) return Fail("missing ']' in '" + text + "'");
      std::string attributes = text.substr(1, close - 1);
      text = trim(text.substr(close + 1));
      std::size_t start = 0;
      // An empty entry, as in [] or [in,], matches no attribute and is refused.
      while (start <= attributes.size()) {
        std::size_t comma = attributes.find(',', start);
        if (comma == std::string::npos) comma = attributes.size();
        const std::string a = trim(attributes.substr(start, comma - start));
        if (a == "in") p->in = true;
        else if (a == "out") p->out = true;
        else if (a == "retval") p->retval = true;
        else return Fail("unknown parameter attribute '" + a + "'");
        start = comma + 1;
      }
    }
    // A parameter without a direction is an input, and so is one marked only [retval], which the
    // checks below then refuse.
    if (!p->in && !p->out) p->in = true;
    // "<Type> <name>": the name is a last word that follows the type after a blank.
    std::string type_text = text;
    const std::size_t blank = text.find_last_of(" \t");
    if (blank != std::string::npos) {
      const std::string last = text.substr(blank + 1);
      // A last word with a star or parenthesis belongs to the type, so "BSTR *" is a type without
      // a name. A star must therefore not touch the name: "BSTR* text" works, while "BSTR *text"
      // is looked up whole and is unknown.
      if (last.find_first_of("*()") == std::string::npos) {
        p->name = last;
        type_text = trim(text.substr(0, blank));
      }
    }
    // An [in, out] parameter would need the caller's value passed in and the new one written
    // back; the runtime passes [out] parameters out only, so the description refuses it.
    if (p->in && p->out) {
      return Fail("[in, out] parameter '" + text + "' is not supported: declare an [in] and an [out] parameter");
    }
    if (!ParseType(type_text, &p->type)) return false;
    // Interfaces are passed by pointer, so their counts are one higher: [in] LONG and [out] LONG*,
    // but [in] IFoo* and [out] IFoo**. The match is exact, so surplus stars are refused as well.
    const bool pointer_out = p->type.indirection == (p->type.kind == TypeKind::kInterface ? 2 : 1);
    const bool value_in = p->type.indirection == (p->type.kind == TypeKind::kInterface ? 1 : 0);
    if (p->out && !pointer_out) return Fail("[out] parameter '" + text + "' needs one more '*'");
    if (!p->out && !value_in) return Fail("[in] parameter '" + text + "' must be passed by value");
    if (p->retval && !p->out) return Fail("[retval] parameter '" + text + "' must be [out]");
    return true;
  }

  bool MemberLine(Interface& i, const std::vector<Token>& t) {
    std::int64_t dispid = 0;
    if (t.size() < 4 || !Integer(t[0].text, &dispid) || t[3].kind != Token::kGroup) {
      return Fail("'<DISPID> <kind> <Name> (<parameters>)' expected");
    }
    Member m;
    // Integer lets 0xFFFFFFFC through, and the cast turns it into -4, so negative DISPIDs can be
    // written either way.
    m.dispid = static_cast<std::int32_t>(dispid);
    static const std::map<std::string, MemberKind> kKinds = {
        {"method", MemberKind::kMethod}, {"get", MemberKind::kGet}, {"put", MemberKind::kPut}, {"putref", MemberKind::kPutRef}};
    const auto kind = kKinds.find(t[1].text);
    if (kind == kKinds.end()) return Fail("unknown member kind '" + t[1].text + "'");
    m.kind = kind->second;
    m.name = t[2].text;
    std::size_t start = 0;
    const std::string& group = t[3].text;
    // A blank group means no parameters. Otherwise each semicolon separates two entries, so a
    // trailing one leaves an empty entry that fails as an unknown type.
    while (group.find_first_not_of(" \t") != std::string::npos && start <= group.size()) {
      std::size_t semicolon = group.find(';', start);
      if (semicolon == std::string::npos) semicolon = group.size();
      Parameter p;
      if (!ParseParameter(group.substr(start, semicolon - start), &p)) return false;
      m.parameters.push_back(std::move(p));
      start = semicolon + 1;
    }
    if (m.parameters.size() > kMaxParameters) {
      return Fail(m.name + " declares " + std::to_string(m.parameters.size()) + " parameters; at most " +
                  std::to_string(kMaxParameters) + " are supported, its [retval] included");
    }
    for (std::size_t k = 4; k < t.size(); ++k) {
      if (t[k].kind == Token::kWord && t[k].text == "restricted") m.restricted = true;
      else if (t[k].kind == Token::kString) m.help = t[k].text;
      else return Fail("unexpected '" + t[k].text + "' after the parameters");
    }
    // A parameter may have no name (a property setter's usually has none); then it has none in
    // the library either, and late binding cannot pass it by name.
    for (std::size_t k = 0; k < m.parameters.size(); ++k) {
      // This also limits a member to one [retval], since the first of two would not be last.
      if (m.parameters[k].retval && k + 1 != m.parameters.size()) return Fail("[retval] must be the last parameter of " + m.name);
    }
    // With exactly one parameter allowed, a property that takes an index has to be declared as a
    // method.
    const bool getter_ok = m.parameters.size() == 1 && m.parameters[0].retval;
    const bool setter_ok = m.parameters.size() == 1 && m.parameters[0].in && !m.parameters[0].out;
    if (m.kind == MemberKind::kGet && !getter_ok) return Fail("property getter " + m.name + " needs exactly one [out, retval] parameter");
    if ((m.kind == MemberKind::kPut || m.kind == MemberKind::kPutRef) && !setter_ok) {
      return Fail("property setter " + m.name + " needs exactly one [in] parameter");
    }
    for (const Member& other : i.members) {
      // One DISPID may serve several kinds under one name: get Value and put Value can both be 5,
      // but a second get with 5, or a put with another name, is refused.
      if (other.dispid == m.dispid && other.kind == m.kind) return Fail("DISPID " + std::to_string(m.dispid) + " is given twice in " + i.name);
      if (other.dispid == m.dispid && other.name != m.name) return Fail("DISPID " + std::to_string(m.dispid) + " names both " + other.name + " and " + m.name);
    }
    i.members.push_back(std::move(m));
    return true;
  }

  bool Finish() {
    if (!seen_library_) return Fail("no 'library' line");
    for (const auto& [name, line] : forward_) {
      if (!library_->FindInterface(name)) {
        // Going back to the line of the use makes the message point there; the checks that follow
        // report the last line of the text.
        line_ = line;
        return Fail("unknown type '" + name + "'");
      }
    }
    if (library_->libid == GUID_NULL) return Fail("library " + library_->name + " has no uuid");
    for (const Interface& i : library_->interfaces) {
      if (i.iid == GUID_NULL) return Fail("interface " + i.name + " has no uuid");
      if (i.first_slot < 0) return Fail("interface " + i.name + " has no slot line");
      if (i.dual && i.base == "IUnknown") return Fail("dual interface " + i.name + " must derive from IDispatch");
    }
    for (const Coclass& c : library_->coclasses) {
      if (c.clsid == GUID_NULL) return Fail("coclass " + c.name + " has no uuid");
    }
    return true;
  }

  // The view and both pointers are borrowed, so what they refer to must outlive the parser.
  std::string_view source_;
  Library* library_;
  std::string* error_;
  int line_ = 0;
  Block block_ = Block::kNone;
  bool seen_library_ = false;
  std::set<std::string> names_;
  std::vector<std::pair<std::string, int>> forward_;  // interface names used before their block
};

}  // namespace

// The result is cleared first, then filled as lines are read. After a failure it holds whatever
// came before the error, so it is usable only when this returns true; `error` is written only on
// failure.
bool ParseLibrary(std::string_view text, std::string_view source, Library* library, std::string* error) {
  *library = Library{};
  return Parser(source, library, error).Run(text);
}

}  // namespace com::typelib

#include "platform/cim/mof/parser.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/cim/mof/lexer.h"

namespace mof {
namespace {

// Written in lower case because is_data_type() lower-cases the word before comparing.
const char* const kDataTypes[] = {"boolean", "uint8",  "sint8",  "uint16", "sint16",
                                  "uint32",  "sint32", "uint64", "sint64", "real32",
                                  "real64",  "char16", "string", "datetime"};

bool is_data_type(const std::string& word) {
  std::string w = lower(word);
  for (const char* t : kDataTypes) {
    if (w == t) return true;
  }
  return false;
}

// The word to compare with must be given in lower case. Keywords are ordinary identifiers to the
// lexer, so they are recognized only where the parser asks for them.
bool is_word(const Token& t, const char* word) {
  return t.kind == Token::Kind::IDENTIFIER && lower(t.text) == word;
}

bool is_punct(const Token& t, char c) {
  return t.kind == Token::Kind::PUNCT && t.text.size() == 1 && t.text[0] == c;
}

std::string describe(const Token& t) {
  switch (t.kind) {
    case Token::Kind::END: return "end of file";
    case Token::Kind::STRING: return "string \"" + t.text + "\"";
    default: return "'" + t.text + "'";
  }
}

class Parser {
 public:
  Parser(Lexer& lexer, const std::vector<std::string>& include_dirs, Schema* schema,
         std::string folder)
      : lexer_(lexer), include_dirs_(include_dirs), schema_(schema), folder_(std::move(folder)) {
    // Loads the first token, which parse() relies on. The constructor can therefore already throw,
    // when the text starts with something the lexer refuses.
    advance();
  }

  void parse() {
    while (current_.kind != Token::Kind::END) {
      if (current_.kind == Token::Kind::PRAGMA) {
        pragma();
      } else if (is_word(current_, "qualifier")) {
        qualifier_declaration();
      } else if (is_word(current_, "instance")) {
        fail("instance declarations are not supported");
      } else {
        // A class may open with a qualifier list or with "class", so everything else lands here
        // too, and class_declaration() reports what does not fit.
        class_declaration();
      }
    }
  }

 private:
  [[noreturn]] void fail(const std::string& message) {
    throw Mof_Error({lexer_.file(), current_.line}, message);
  }
  void advance() { current_ = lexer_.next(); }
  Location where() const { return {lexer_.file(), current_.line}; }

  // The context completes the message, as in "expected ';' after class X, found end of file".
  void expect_punct(char c, const std::string& context) {
    if (!is_punct(current_, c)) {
      fail(std::string("expected '") + c + "' " + context + ", found " + describe(current_));
    }
    advance();
  }

  std::string identifier(const std::string& what) {
    if (current_.kind != Token::Kind::IDENTIFIER) {
      fail("expected " + what + ", found " + describe(current_));
    }
    std::string name = current_.text;
    advance();
    return name;
  }

  void pragma() {
    advance();
    std::string name = lower(identifier("a pragma name"));
    expect_punct('(', "after #pragma " + name);
    if (current_.kind != Token::Kind::STRING) fail("expected a string in #pragma " + name);
    std::string argument = current_.text;
    advance();
    // Neighboring string literals form one, so a long path may be split over several lines.
    while (current_.kind == Token::Kind::STRING) {
      argument += current_.text;
      advance();
    }
    expect_punct(')', "after the argument of #pragma " + name);
    if (name == "include") include(argument);
  }

  void include(const std::string& relative) {
    namespace fs = std::filesystem;
    std::vector<std::string> folders;
    // The including file's folder comes before the include folders, and the first match wins. The
    // folder is empty for read_text() and for a path without a folder part, and then only the
    // include folders are searched.
    if (!folder_.empty()) folders.push_back(folder_);
    folders.insert(folders.end(), include_dirs_.begin(), include_dirs_.end());
    for (const std::string& folder : folders) {
      fs::path candidate = fs::path(folder) / relative;
      if (fs::exists(candidate)) {
        // A file is read again each time it is included, so one that declares classes fails as
        // "declared twice" the second time.
        read_file(candidate.string(), include_dirs_, schema_);
        return;
      }
    }
    fail("cannot find included file '" + relative + "'");
  }

  void qualifier_declaration() {
    Qualifier_Declaration d;
    d.where = where();
    advance();
    d.name = identifier("a qualifier name");
    expect_punct(':', "after qualifier " + d.name);
    std::string type = identifier("the type of qualifier " + d.name);
    if (!is_data_type(type)) fail("unknown type '" + type + "' of qualifier " + d.name);
    d.type = lower(type);
    if (is_punct(current_, '[')) {
      advance();
      // The size is optional and not kept: "string[4]" and "string[]" give the same result.
      if (current_.kind == Token::Kind::INTEGER) advance();
      expect_punct(']', "after the array size of qualifier " + d.name);
      d.array = true;
    }
    if (is_punct(current_, '=')) {
      advance();
      d.default_value = value();
    }
    // Scope and flavor lists say where a qualifier may stand; they do not change the classes.
    while (is_punct(current_, ',')) {
      advance();
      identifier("scope or flavor");
      if (is_punct(current_, '(')) skip_balanced('(', ')');
    }
    expect_punct(';', "after qualifier declaration " + d.name);
    // A later declaration of the same name replaces the earlier one without an error, unlike a
    // repeated class.
    schema_->qualifier_declarations[lower(d.name)] = d;
  }

  // Must start on the opening token, which brings depth to 1; the loop ends once the matching
  // close is consumed. The check for END is needed because the lexer repeats END forever.
  void skip_balanced(char open, char close) {
    int depth = 0;
    do {
      if (current_.kind == Token::Kind::END) fail(std::string("missing '") + close + "'");
      if (is_punct(current_, open)) ++depth;
      if (is_punct(current_, close)) --depth;
      advance();
    } while (depth > 0);
  }

  // A literal or an array of literals.
  Value value() {
    Value v;
    if (is_punct(current_, '{')) {
      advance();
      v.is_array = true;
      v.is_null = false;
      // An empty array stays kind NONE but is not null. A comma may stand before the closing
      // brace, since the loop looks for '}' again after it.
      while (!is_punct(current_, '}')) {
        Value element = scalar();
        if (element.is_null) fail("null is not allowed inside an array value");
        // Integers and reals may mix: in {1, 2.5} the first element sets INTEGER and the second
        // turns the array into REAL, while the texts stay "1" and "2.5". {1, "a"} is refused.
        if (v.kind != Value::Kind::NONE && v.kind != element.kind) {
          bool numeric = (v.kind == Value::Kind::INTEGER || v.kind == Value::Kind::REAL) &&
                         (element.kind == Value::Kind::INTEGER || element.kind == Value::Kind::REAL);
          if (!numeric) fail("array value mixes literal kinds");
          v.kind = Value::Kind::REAL;
        } else {
          v.kind = element.kind;
        }
        // A scalar that is not null holds exactly one element.
        v.elements.push_back(element.elements[0]);
        if (is_punct(current_, ',')) {
          advance();
        } else if (!is_punct(current_, '}')) {
          fail("expected ',' or '}' in an array value, found " + describe(current_));
        }
      }
      advance();
      return v;
    }
    return scalar();
  }

  Value scalar() {
    Value v;
    v.is_null = false;
    switch (current_.kind) {
      case Token::Kind::STRING: {
        v.kind = Value::Kind::STRING;
        std::string text;
        // Neighboring strings are joined, so {"a" "b", "c"} has two elements, "ab" and "c".
        while (current_.kind == Token::Kind::STRING) {
          text += current_.text;
          advance();
        }
        v.elements.push_back(text);
        return v;
      }
      case Token::Kind::CHAR:
        v.kind = Value::Kind::CHAR;
        break;
      case Token::Kind::INTEGER:
        v.kind = Value::Kind::INTEGER;
        break;
      case Token::Kind::REAL:
        v.kind = Value::Kind::REAL;
        break;
      case Token::Kind::IDENTIFIER:
        if (is_word(current_, "true") || is_word(current_, "false")) {
          v.kind = Value::Kind::BOOLEAN;
          v.elements.push_back(lower(current_.text));
          advance();
          return v;
        }
        if (is_word(current_, "null")) {
          advance();
          // A fresh Value is null with no elements; v was already marked as not null.
          return Value{};
        }
        // Any other word is no literal and gets the same error as punctuation.
        [[fallthrough]];
      default:
        fail("expected a value, found " + describe(current_));
    }
    v.elements.push_back(current_.text);
    advance();
    return v;
  }

  // Without an opening bracket it consumes nothing and returns an empty list, so callers need not
  // check first.
  std::vector<Qualifier> qualifier_list() {
    std::vector<Qualifier> list;
    if (!is_punct(current_, '[')) return list;
    advance();
    while (true) {
      Qualifier q;
      q.where = where();
      q.name = identifier("a qualifier name");
      if (is_punct(current_, '(')) {
        advance();
        q.value = value();
        expect_punct(')', "after the value of qualifier " + q.name);
      } else if (is_punct(current_, '{')) {
        // The brace is not consumed here, because value() needs to see it to recognize an array.
        q.value = value();
      } else {
        q.value.is_null = false;
        q.value.kind = Value::Kind::BOOLEAN;
        q.value.elements = {"true"};
      }
      if (is_punct(current_, ':')) {  // flavors
        advance();
        // At least one flavor must follow the colon. Flavors are separated by space only and are
        // not stored.
        identifier("a flavor");
        while (current_.kind == Token::Kind::IDENTIFIER) advance();
      }
      list.push_back(std::move(q));
      if (is_punct(current_, ',')) {
        // Another qualifier must follow the comma; unlike in array values, a comma before the
        // closing bracket is an error.
        advance();
        continue;
      }
      expect_punct(']', "at the end of a qualifier list");
      return list;
    }
  }

  void class_declaration() {
    std::vector<Qualifier> qualifiers = qualifier_list();
    if (!is_word(current_, "class")) fail("expected 'class', found " + describe(current_));
    Class c;
    // Taken after the qualifiers, so messages point at the word "class" and not at the bracket
    // above it.
    c.where = where();
    c.qualifiers = std::move(qualifiers);
    advance();
    c.name = identifier("a class name");
    if (is_punct(current_, ':')) {
      advance();
      c.super_name = identifier("the superclass of " + c.name);
    }
    // The check comes before the body is read, and the class is added only after its final
    // semicolon, so a class with an error never enters the schema. The superclass is not looked up
    // here and may be declared later.
    if (schema_->find(c.name)) fail("class " + c.name + " is declared twice");
    expect_punct('{', "to open class " + c.name);
    while (!is_punct(current_, '}')) c.features.push_back(feature(c.name));
    advance();
    expect_punct(';', "after class " + c.name);
    schema_->classes.push_back(std::move(c));
  }

  // A word that is no data type can only be a class name, which "ref" must confirm: "X ref y"
  // refers to class X. type.name then stays empty, which is how is_reference() tells the two
  // apart. Whether the class exists is not checked here.
  Feature_Type type_of(const std::string& owner) {
    Feature_Type type;
    std::string word = identifier("a type in " + owner);
    if (is_data_type(word)) {
      type.name = lower(word);
      return type;
    }
    if (!is_word(current_, "ref")) fail("unknown type '" + word + "' in " + owner);
    advance();
    type.ref_class = word;
    return type;
  }

  void array_suffix(Feature_Type* type, const std::string& name) {
    if (!is_punct(current_, '[')) return;
    advance();
    if (current_.kind == Token::Kind::INTEGER) advance();
    expect_punct(']', "after the array size of " + name);
    type->array = true;
  }

  Feature feature(const std::string& class_name) {
    Feature f;
    f.qualifiers = qualifier_list();
    f.where = where();
    f.type = type_of("class " + class_name);
    f.name = identifier("a feature name in class " + class_name);
    // Provisional: only a parenthesis after the name shows that the feature is a method, whose
    // type is then its return type.
    f.kind = f.type.is_reference() ? Feature::Kind::REFERENCE : Feature::Kind::PROPERTY;
    if (is_punct(current_, '(')) {
      if (f.type.is_reference()) fail("method " + f.name + " cannot return a reference");
      f.kind = Feature::Kind::METHOD;
      advance();
      // As in array values, a comma may stand before the closing parenthesis.
      while (!is_punct(current_, ')')) {
        Parameter p;
        p.qualifiers = qualifier_list();
        p.where = where();
        p.type = type_of("method " + f.name);
        p.name = identifier("a parameter name in method " + f.name);
        array_suffix(&p.type, p.name);
        f.parameters.push_back(std::move(p));
        if (is_punct(current_, ',')) {
          advance();
        } else if (!is_punct(current_, ')')) {
          fail("expected ',' or ')' in the parameters of " + f.name + ", found " + describe(current_));
        }
      }
      advance();
    } else {
      // Only properties and references get here; a method's return type takes no array suffix.
      array_suffix(&f.type, f.name);
      if (is_punct(current_, '=')) {
        advance();
        if (f.type.is_reference()) fail("reference " + f.name + " cannot have a default");
        f.default_value = value();
      }
    }
    expect_punct(';', "after " + f.name + " in class " + class_name);
    return f;
  }

  // The lexer and the include folders are held by reference and must outlive the parser.
  Lexer& lexer_;
  const std::vector<std::string>& include_dirs_;
  Schema* schema_;
  std::string folder_;
  Token current_;
};

}  // namespace

// The name serves only for messages, and the text is not recorded in files_read.
void read_text(const std::string& name, std::string_view text,
               const std::vector<std::string>& include_dirs, Schema* schema) {
  Lexer lexer(name, text);
  Parser(lexer, include_dirs, schema, "").parse();
}

void read_file(const std::string& path, const std::vector<std::string>& include_dirs,
               Schema* schema) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Mof_Error({path, 0}, "cannot open the file");
  std::ostringstream text;
  text << in.rdbuf();
  // Must live until parse() returns, because the lexer only views it.
  std::string content = text.str();
  // Recorded before parsing, so a file comes ahead of the files it includes.
  schema->files_read.push_back(path);
  Lexer lexer(path, content);
  Parser(lexer, include_dirs, schema, std::filesystem::path(path).parent_path().string()).parse();
}

}  // namespace mof

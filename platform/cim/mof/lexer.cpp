/*
 * Cuts MOF text into tokens, one for each call of next(), which skips space and comments and then
 * chooses a reader by the first character. The readers share the cursor at_: each starts on the
 * first character of its token and leaves the cursor just behind the last. The text is only
 * viewed, so it must outlive the lexer. Malformed input throws Mof_Error with the file and line.
 */
#include "platform/cim/mof/lexer.h"

#include <cctype>

#include "platform/os/hex_digits.h"

namespace mof {
namespace {

// The cast matters because the <cctype> functions are undefined for negative char values, which
// bytes above 0x7F can be.
bool is_identifier_start(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool is_identifier_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

}  // namespace

// The only place that counts lines. That is enough because no token can contain a raw newline.
void Lexer::skip_space_and_comments() {
  while (at_ < text_.size()) {
    char c = text_[at_];
    if (c == '\n') {
      ++line_;
      ++at_;
    } else if (std::isspace(static_cast<unsigned char>(c))) {
      ++at_;
    } else if (c == '/' && at_ + 1 < text_.size() && text_[at_ + 1] == '/') {
      while (at_ < text_.size() && text_[at_] != '\n') ++at_;
    } else if (c == '/' && at_ + 1 < text_.size() && text_[at_ + 1] == '*') {
      // Kept so that an unclosed comment is reported where it opens, not at the end of the text.
      int start = line_;
      at_ += 2;
      while (at_ + 1 < text_.size() && !(text_[at_] == '*' && text_[at_ + 1] == '/')) {
        if (text_[at_] == '\n') ++line_;
        ++at_;
      }
      if (at_ + 1 >= text_.size()) throw Mof_Error({file_, start}, "comment is not closed");
      at_ += 2;
    } else {
      return;
    }
  }
}

// Called with the cursor just behind the backslash.
char Lexer::escape() {
  if (at_ >= text_.size()) throw Mof_Error(here(), "text ends inside an escape");
  char c = text_[at_++];
  switch (c) {
    case 'b': return '\b';
    case 't': return '\t';
    case 'n': return '\n';
    case 'f': return '\f';
    case 'r': return '\r';
    case '"': return '"';
    case '\'': return '\'';
    case '\\': return '\\';
    case 'x':
    case 'X': {
      int value = 0, digits = 0;
      // Takes at most four hex digits, so "\x41" gives 4 * 16 + 1 = 65, 'A', and a fifth digit is
      // ordinary text.
      while (at_ < text_.size() && digits < 4 && os::HexDigitValue(text_[at_]) >= 0) {
        value = value * 16 + os::HexDigitValue(text_[at_++]);
        ++digits;
      }
      // The result must fit one ASCII character, so "\x80" is refused.
      if (digits == 0 || value > 0x7F) throw Mof_Error(here(), "unsupported \\x escape");
      return static_cast<char>(value);
    }
    default:
      throw Mof_Error(here(), std::string("unknown escape '\\") + c + "'");
  }
}

Token Lexer::string_literal() {
  Token t{Token::Kind::STRING, "", line_};
  ++at_;
  while (true) {
    // The newline is checked before it is consumed, so a literal cannot run over a line end. An
    // escaped quote is consumed by escape() and does not end the string.
    if (at_ >= text_.size() || text_[at_] == '\n') throw Mof_Error({file_, t.line}, "string is not closed");
    char c = text_[at_++];
    if (c == '"') break;
    t.text += c == '\\' ? escape() : c;
  }
  return t;
}

Token Lexer::char_literal() {
  Token t{Token::Kind::CHAR, "", line_};
  ++at_;
  while (at_ < text_.size() && text_[at_] != '\'' && text_[at_] != '\n') {
    char c = text_[at_++];
    t.text += c == '\\' ? escape() : c;
  }
  if (at_ >= text_.size() || text_[at_] != '\'') throw Mof_Error({file_, t.line}, "char literal is not closed");
  ++at_;
  return t;
}

// Keeps the number as written and only sorts it by form: "0x1F" and "-12" are INTEGER, "2.5" and
// "1e3" are REAL.
Token Lexer::number() {
  Token t{Token::Kind::INTEGER, "", line_};
  size_t start = at_;
  if (text_[at_] == '+' || text_[at_] == '-') ++at_;
  if (at_ + 1 < text_.size() && text_[at_] == '0' && (text_[at_ + 1] == 'x' || text_[at_ + 1] == 'X')) {
    at_ += 2;
    while (at_ < text_.size() && os::HexDigitValue(text_[at_]) >= 0) ++at_;
  } else {
    while (at_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at_]))) ++at_;
    if (at_ < text_.size() && text_[at_] == '.') {
      t.kind = Token::Kind::REAL;
      ++at_;
      while (at_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at_]))) ++at_;
    }
    if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
      t.kind = Token::Kind::REAL;
      ++at_;
      if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) ++at_;
      while (at_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at_]))) ++at_;
    }
  }
  t.text = std::string(text_.substr(start, at_ - start));
  // Refuses "12ab" as a whole instead of splitting it into a number and an identifier; the message
  // shows "12a".
  if (at_ < text_.size() && is_identifier_char(text_[at_])) {
    throw Mof_Error(here(), "malformed number '" + t.text + text_[at_] + "'");
  }
  return t;
}

Token Lexer::next() {
  skip_space_and_comments();
  // The cursor does not move, so every further call returns END again.
  if (at_ >= text_.size()) return Token{Token::Kind::END, "end of file", line_};
  char c = text_[at_];
  if (c == '"') return string_literal();
  if (c == '\'') return char_literal();
  // A sign counts only directly before a digit or a point. Alone it falls through to the
  // unexpected character error.
  bool signed_number = (c == '-' || c == '+') && at_ + 1 < text_.size() &&
                       (std::isdigit(static_cast<unsigned char>(text_[at_ + 1])) || text_[at_ + 1] == '.');
  if (std::isdigit(static_cast<unsigned char>(c)) || signed_number) return number();
  if (is_identifier_start(c)) {
    Token t{Token::Kind::IDENTIFIER, "", line_};
    while (at_ < text_.size() && is_identifier_char(text_[at_])) t.text += text_[at_++];
    return t;
  }
  if (c == '#') {
    Token t{Token::Kind::PRAGMA, "#", line_};
    ++at_;
    while (at_ < text_.size() && is_identifier_char(text_[at_])) t.text += text_[at_++];
    if (t.text != "#pragma") throw Mof_Error(here(), "unknown directive '" + t.text + "'");
    return t;
  }
  if (std::string_view("{}()[];,:=$").find(c) != std::string_view::npos) {
    ++at_;
    return Token{Token::Kind::PUNCT, std::string(1, c), line_};
  }
  throw Mof_Error(here(), std::string("unexpected character '") + c + "'");
}

}  // namespace mof

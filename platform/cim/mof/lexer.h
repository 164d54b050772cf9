#pragma once

// Splits MOF text into tokens: identifiers, string and char literals (escapes resolved),
// numbers, punctuation and "#pragma". Comments and white space are skipped. One lexer per text;
// errors are reported through the thrown Mof_Error.

#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/cim/mof/mof_model.h"

namespace mof {

// A failure to read the schema; what() is "file:line: message".
class Mof_Error : public std::runtime_error {
 public:
  Mof_Error(const Location& where, const std::string& message)
      : std::runtime_error(where.text() + ": " + message) {}
};

struct Token {
  enum class Kind { END, IDENTIFIER, STRING, CHAR, INTEGER, REAL, PUNCT, PRAGMA };
  Kind kind = Kind::END;
  std::string text;  // the identifier, the unescaped literal, the number or the punctuation
  int line = 0;
};

class Lexer {
 public:
  Lexer(std::string file, std::string_view text) : file_(std::move(file)), text_(text) {}

  Token next();
  Location here() const { return {file_, line_}; }
  const std::string& file() const { return file_; }

 private:
  void skip_space_and_comments();
  Token string_literal();
  Token char_literal();
  Token number();
  char escape();

  std::string file_;
  std::string_view text_;
  size_t at_ = 0;
  int line_ = 1;
};

}  // namespace mof

#pragma once

// The text type of string properties: UTF-8 text with value semantics. One owner; copy freely.

#include <string>
#include <string_view>

namespace cimple {

class String {
 public:
  String() = default;
  String(const char* text) : text_(text ? text : "") {}
  String(std::string text) : text_(std::move(text)) {}
  String(std::string_view text) : text_(text) {}

  const char* c_str() const { return text_.c_str(); }
  size_t size() const { return text_.size(); }
  bool empty() const { return text_.empty(); }
  const std::string& str() const { return text_; }

  void assign(std::string_view text) { text_.assign(text); }
  void append(std::string_view text) { text_.append(text); }
  void clear() { text_.clear(); }

  friend bool operator==(const String& a, const String& b) { return a.text_ == b.text_; }
  friend bool operator==(const String& a, const char* b) { return a.text_ == (b ? b : ""); }

 private:
  std::string text_;
};

}  // namespace cimple

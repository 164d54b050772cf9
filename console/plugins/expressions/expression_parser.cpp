/*
 * Turns description text into expression items and maps condition names to numeric codes. Parse
 * calls NextToken repeatedly, each call moving the position past one token or run of text, and
 * makes an item from each non-comment result. Tokens other than text and sizes go to the installed
 * factory, with literal text as the fallback.
 */
#include "console/plugins/expressions/expression_parser.h"

#include <atomic>

#include "console/plugins/expressions/device_expression.h"
#include "console/plugins/expressions/expression_item_text.h"
#include "foundation/values/text_compare.h"

namespace {

// A raw pointer that nothing here deletes: the installed factory must stay alive while parsing can
// reach it.
std::atomic<const IExpressionItemFactory*> installedFactory{nullptr};

constexpr char kMarkers[] = "'%$#=*:";

SharedPtr<ExpressionItem> MakeText(const std::string& text) {
  return SharedPtr<ExpressionItem>(new ExpressionItemText(text));
}

// The item of a token with a non-empty body.
SharedPtr<ExpressionItem> MakeTokenItem(ExpressionTokenKind kind, char marker,
                                        const std::string& body) {
  // Sizes are made here, so they work without a factory.
  if (kind == kTokenSize) return SharedPtr<ExpressionItem>(new ExpressionItemSize(body));
  // One load serves both the null test and the call, so a concurrent install cannot change the
  // pointer between them.
  if (const IExpressionItemFactory* factory = installedFactory.load()) {
    SharedPtr<ExpressionItem> item = factory->MakeItem(kind, body);
    if (item.Get() != nullptr) return item;
  }
  // Without an item from the factory the token shows as written: marker % and body "x" give
  // "[%x%]".
  return MakeText(std::string("[").append(1, marker).append(body).append(1, marker).append("]"));
}

}  // namespace

// Passing null uninstalls the factory, and later tokens fall back to text.
void InstallExpressionItemFactory(const IExpressionItemFactory* factory) {
  installedFactory.store(factory);
}

SharedPtr<DeviceExpressionItem> MakeDeviceExpressionReference(const std::string& name) {
  if (const IExpressionItemFactory* factory = installedFactory.load()) {
    SharedPtr<DeviceExpressionItem> item = factory->MakeDeviceReference(name);
    if (item.Get() != nullptr) return item;
  }
  return SharedPtr<DeviceExpressionItem>(new DeviceExpressionItemText("[^" + name + "^]"));
}

bool ExpressionParser::IsMarker(char c) {
  return c != '\0' && std::string_view(kMarkers).find(c) != std::string_view::npos;
}

ExpressionTokenKind ExpressionParser::TokenKind(char marker) {
  switch (marker) {
    case '%': return kTokenLocalizedText;
    case '$': return kTokenFieldValue;
    case '#': return kTokenTernary;
    case '=': return kTokenFunction;
    case '*': return kTokenSize;
    case ':': return kTokenComment;
    case '\'':
    case '\0': return kTokenText;
    default: return kTokenNone;
  }
}

// Reads one token or text run from position and advances past it; at the end of the text, body is
// left untouched. For "ab[%k%]" the first call gives text "ab" and position 2, the second gives
// "k" and position 7.
ExpressionTokenKind ExpressionParser::NextToken(const std::string& text, std::size_t& position,
                                                std::string& body) {
  if (position >= text.size()) return kTokenEnd;
  auto opensToken = [&](std::size_t at) {
    return text[at] == '[' && at + 1 < text.size() && IsMarker(text[at + 1]);
  };
  if (opensToken(position)) {
    const char marker = text[position + 1];
    const std::size_t start = position + 2;
    // The close must repeat the opening marker, so a lone "]" may appear in the body. Searching
    // starts after the marker, so "[%]" is not a complete token.
    const std::size_t end = text.find(std::string(1, marker).append("]"), start);
    if (end != std::string::npos) {
      body = text.substr(start, end - start);
      position = end + 2;
      return TokenKind(marker);
    }
    // Unterminated: the rest, opening bracket and marker included, is text.
    body = text.substr(position);
    position = text.size();
    return kTokenText;
  }
  // Starting one past position ensures progress, and a "[" not followed by a marker stays text.
  std::size_t end = position + 1;
  while (end < text.size() && !opensToken(end)) ++end;
  body = text.substr(position, end - position);
  position = end;
  return kTokenText;
}

SharedPtr<ExpressionParser::Items> ExpressionParser::Parse(const std::string& text) {
  SharedPtr<Items> items(new Items);
  // Yields one empty text item, so the result counts as constant rather than empty.
  if (text.empty() || EqualsIgnoringCase(text, "'EMPTY'")) {
    items->push_back(MakeText(""));
    return items;
  }
  std::size_t position = 0;
  std::string body;
  for (;;) {
    const std::size_t start = position;
    const ExpressionTokenKind kind = NextToken(text, position, body);
    // This range test depends on the numeric order of the token kinds; a kind outside it ends the
    // parse.
    if (kind < kTokenLocalizedText || kind > kTokenComment) break;
    if (kind == kTokenText) {
      items->push_back(MakeText(body));
    } else if (kind != kTokenComment && !body.empty()) {
      // Comments and empty tokens add no item, so a text of "[:x:]" alone parses to an empty list.
      // NextToken has moved position on, hence the marker is read through start.
      items->push_back(MakeTokenItem(kind, text[start + 1], body));
    }
  }
  return items;
}

namespace {

// The position in this list is the code, counted from 1: "Equal" is 1, "Between" 6, "NotContain"
// 15. Inserting or reordering names changes the codes after them.
constexpr const char* kConditionOperators[] = {
    "Equal",    "NotEqual",     "More",      "MoreAndEqual",
    "Less",     "Between",      "Empty",     "NotEmpty",
    "IsAtLeastOneObjectNotEqual", "IsAtLeastOneObjectEqual", "IsESXGuestMachine",
    "IsAllObjectsEqual", "Contain", "ContainNoCase", "NotContain"};

struct ActionCode {
  const char* name;
  int code;
};
constexpr ActionCode kActions[] = {{"UpdateData", 8}, {"DoRefresh", 11}, {"DoReset", 12}};

}  // namespace

// Case is ignored, and 0 means an unknown name, which is why counting starts at 1.
int ParseConditionOperator(const std::string& name) {
  int code = 1;
  for (const char* known : kConditionOperators) {
    if (EqualsIgnoringCase(name, known)) return code;
    ++code;
  }
  return 0;
}

// Codes come from the table rather than from position, so its rows may be reordered; 0 again means
// unknown.
int ParseConditionAction(const std::string& name) {
  for (const ActionCode& action : kActions) {
    if (EqualsIgnoringCase(name, action.name)) return action.code;
  }
  return 0;
}

#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "foundation/memory/shared_ptr.h"

class DeviceExpressionItem;
class ExpressionItem;

// The tokenizer's results: the kind of the token found, or that none is left.
enum ExpressionTokenKind {
  kTokenNone = 0,          // not a marker character
  kTokenEnd = 1,           // no token left
  kTokenLocalizedText = 2, // [%key%]
  kTokenFieldValue = 3,    // [$name$]
  kTokenText = 4,          // plain text and ['text']
  kTokenTernary = 5,       // [#condition?first:second#]
  kTokenFunction = 6,      // [=name(arguments)=]
  kTokenSize = 7,          // [*number unit*]
  kTokenComment = 8,       // [:text:], which gives no item
};

// Makes the items of the wizard engine (localised text, field value, ternary, function, and the
// device parameter reference of device expressions) for the parsers. The engine installs one
// for the process; the parsers of this library know only text and size items.
class IExpressionItemFactory {
 public:
  virtual ~IExpressionItemFactory() = default;
  // The item for a token of `kind` with a non-empty `body`; empty when the factory has none.
  virtual SharedPtr<ExpressionItem> MakeItem(ExpressionTokenKind kind,
                                             const std::string& body) const = 0;
  // The reference [^name^] to a device parameter (`name` not empty).
  virtual SharedPtr<DeviceExpressionItem> MakeDeviceReference(const std::string& name) const = 0;
};

// Installs the process's item factory (null: none); it must outlive its installation. Without
// one, a token of an engine kind stays in the expression as literal text, as written.
void InstallExpressionItemFactory(const IExpressionItemFactory* factory);
// The installed factory's reference to device parameter `name`; without a factory, the
// reference as written, as text.
SharedPtr<DeviceExpressionItem> MakeDeviceExpressionReference(const std::string& name);

// Cuts expression texts into items. A bracketed token is "[", a marker, the body, the same
// marker and "]"; its body ends at the first marker directly followed by "]". Everything else is
// text. A token without its end turns the rest of the text into a final text item, so nothing a
// description holds is lost. Stateless; any thread.
class ExpressionParser {
 public:
  using Items = std::vector<SharedPtr<ExpressionItem>>;

  // The items of `text`: one empty text item for the empty text and for "'EMPTY'" (case
  // ignored); tokens with an empty body and comment tokens give none.
  static SharedPtr<Items> Parse(const std::string& text);
  // The kind of the token at `position`, its body (a text token's text) in `body`, and
  // `position` moved behind it; kTokenEnd at the end of the text.
  static ExpressionTokenKind NextToken(const std::string& text, std::size_t& position,
                                       std::string& body);
  // True for the seven marker characters: ' % $ # = * :
  static bool IsMarker(char c);
  // The kind a marker opens: kTokenText for the apostrophe and for '\0' (no marker),
  // kTokenNone for any character that is not a marker.
  static ExpressionTokenKind TokenKind(char marker);
};

// The operator codes of description conditions by name, case ignored: "Equal" 1 ... "NotContain"
// 15; an empty or unlisted name gives 0.
int ParseConditionOperator(const std::string& name);
// The event code of a control action by name, case ignored: "UpdateData" 8, "DoRefresh" 11,
// "DoReset" 12, any other name 0.
int ParseConditionAction(const std::string& name);

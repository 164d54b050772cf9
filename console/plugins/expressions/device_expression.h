#pragma once

#include <string>
#include <vector>

#include "foundation/memory/shared_ptr.h"

class IParameters;

// One item of a device expression: literal text, or a reference [^name^] to a device parameter
// (made by the wizard engine's item factory). Immutable after construction; any thread that
// may read the device.
class DeviceExpressionItem {
 public:
  explicit DeviceExpressionItem(std::string text) : text_(std::move(text)) {}
  virtual ~DeviceExpressionItem() = default;
  DeviceExpressionItem(const DeviceExpressionItem&) = delete;
  DeviceExpressionItem& operator=(const DeviceExpressionItem&) = delete;

  virtual bool IsText() const { return false; }
  // The value for `device` (its parameters; may be null).
  virtual std::string Evaluate(const IParameters* device) const = 0;
  const std::string& GetText() const { return text_; }

 private:
  std::string text_;
};

class DeviceExpressionItemText : public DeviceExpressionItem {
 public:
  using DeviceExpressionItem::DeviceExpressionItem;
  bool IsText() const override { return true; }
  std::string Evaluate(const IParameters*) const override { return GetText(); }
};

// A text that state and visibility conditions evaluate against a device's parameters: literal
// text with references [^name^]. A reference with an empty name gives nothing; "[^" without a
// later "^]" is text to the end. Parsed once; copies share the items.
class DeviceExpression {
 public:
  using Items = std::vector<SharedPtr<DeviceExpressionItem>>;

  explicit DeviceExpression(const std::string& text);

  // The items' values joined in order; `device` may be null.
  std::string Evaluate(const IParameters* device) const;
  // Exactly one item, and that a text item.
  bool IsPlainText() const;
  const Items& GetItems() const { return *items_; }

 private:
  SharedPtr<Items> items_;
};

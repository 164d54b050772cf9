/*
 * Splits a text once into literal and reference items, then builds a value by asking the items in
 * order. Reference items come from MakeDeviceExpressionReference, which consults the installed
 * factory during parsing, so a factory installed later does not alter items already made.
 */
#include "console/plugins/expressions/device_expression.h"

#include "console/plugins/expressions/expression_parser.h"

namespace {

constexpr char kReferenceOpen[] = "[^";
constexpr char kReferenceClose[] = "^]";
constexpr std::size_t kMarkLength = 2;

SharedPtr<DeviceExpressionItem> DeviceText(const std::string& text) {
  return SharedPtr<DeviceExpressionItem>(new DeviceExpressionItemText(text));
}

}  // namespace

DeviceExpression::DeviceExpression(const std::string& text) : items_(new Items) {
  // The loop below would add nothing for empty text; this one empty item makes IsPlainText true
  // for it.
  if (text.empty()) {
    items_->push_back(DeviceText(""));
    return;
  }
  std::size_t position = 0;
  while (position < text.size()) {
    const std::size_t open = text.find(kReferenceOpen, position);
    const std::size_t close =
        open == std::string::npos ? std::string::npos : text.find(kReferenceClose, open + kMarkLength);
    if (close == std::string::npos) {
      items_->push_back(DeviceText(text.substr(position)));
      return;
    }
    if (open > position) items_->push_back(DeviceText(text.substr(position, open - position)));
    // For "a[^b^]c", open is 1 and close is 4, so the name is the 4 - 1 - 2 = 1 character at 3,
    // "b", and scanning resumes at 6.
    const std::string name = text.substr(open + kMarkLength, close - open - kMarkLength);
    if (!name.empty()) items_->push_back(MakeDeviceExpressionReference(name));
    position = close + kMarkLength;
  }
}

std::string DeviceExpression::Evaluate(const IParameters* device) const {
  std::string value;
  for (const SharedPtr<DeviceExpressionItem>& item : *items_) value += item->Evaluate(device);
  return value;
}

bool DeviceExpression::IsPlainText() const {
  return items_->size() == 1 && items_->front()->IsText();
}

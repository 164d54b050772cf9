#include "console/plugins/expressions/string_formatter.h"

#include "console/plugins/expressions/expression.h"
#include "foundation/xml/element.h"
#include "foundation/xml/node_list.h"

bool StringFormatter::Load(const xml::XmlElement& element) {
  if (!element.IsValid()) return true;
  const xml::XmlElement params = element.GetChild("params");
  if (!params.IsValid()) return true;
  const xml::XmlNodeList items = params.GetChildren("param");
  for (int i = 0; i < items.GetCount(); ++i) {
    parameters_.push_back(SharedPtr<Expression>(new Expression(items.GetItem(i).GetText())));
  }
  return true;
}

std::string StringFormatter::Format(const std::string& text, IWizardExecutionContext* context) const {
  std::string result = text;
  for (std::size_t i = 0; i < parameters_.size(); ++i) {
    const std::string placeholder = "%" + std::to_string(i + 1);
    const std::string value = parameters_[i]->Evaluate(context);
    for (std::size_t at = result.find(placeholder); at != std::string::npos;
         at = result.find(placeholder, at + value.size())) {
      result.replace(at, placeholder.size(), value);
    }
  }
  return result;
}

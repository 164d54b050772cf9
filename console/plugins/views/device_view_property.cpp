/*
 * Holds one property of a device view: how it is read from a description, when it is shown, how
 * its value is replaced by a text, and how it is handed to a registrator. Load and the Add and Set
 * methods fill the same fields, so a property from XML and one registered by a plug-in behave
 * alike afterwards. To show a property, GetRawValue supplies the device's value, which IsVisible
 * and FindValueLocalization take as an argument. RegisterInto replays the fields through the
 * registrator interface that this class itself implements.
 */
#include "console/plugins/views/device_view_property.h"

#include "console/plugins/expressions/description_reading.h"
#include "console/plugins/views/property_visibility_condition.h"
#include "foundation/values/language_data_provider.h"
#include "foundation/values/parameters.h"
#include "foundation/values/text_compare.h"
#include "foundation/xml/element.h"
#include "foundation/xml/node_list.h"

namespace {

// The one value control the console's pages know.
constexpr const char* kProgressBarControl = "progressBar";

// Missing attributes become empty texts. An empty propertyName has a meaning of its own: the rule
// then tests the property's own value.
SharedPtr<PropertyVisibilityRule> ReadRule(const xml::XmlElement& element) {
  return SharedPtr<PropertyVisibilityRule>(new PropertyVisibilityRule{
      element.GetAttribute("propertyName", ""), element.GetAttribute("value", "")});
}

}  // namespace

// Null stands for "no function", both for an absent element and for one without a name, so callers
// can pass on the result of a child search unchecked.
SharedPtr<PropertyFunction> ReadPropertyFunction(const xml::XmlElement& element) {
  if (!element.IsValid()) return {};
  const std::string name = element.GetAttribute("name", "");
  if (name.empty()) return {};
  SharedPtr<PropertyFunction> function(new PropertyFunction{name, element.GetAttribute("pluginUID", ""), {}});
  ForEachChildNamed(element, "params", false, [&](const xml::XmlElement& params) {
    ForEachChildNamed(params, "param", false, [&](const xml::XmlElement& param) {
      PropertyFunctionParam read{param.GetAttribute("name", ""), param.GetAttribute("valueFrom", ""),
                                 param.GetText()};
      // Params without a name are skipped, which moves later ones up: of "", "b", "c" the function
      // keeps b first and c second.
      if (!read.name.empty()) function->params.push_back(std::move(read));
    });
  });
  return function;
}

bool DeviceViewPropertyValueSpecification::Load(const xml::XmlElement& element) {
  if (!element.IsValid()) return false;
  value_ = element.GetAttribute("value", "");
  text_ = element.GetOwnText();
  function_ = ReadPropertyFunction(FirstChildNamed(element, "function", false));
  return true;
}

bool DeviceViewPropertySpecification::Load(const xml::XmlElement& element) {
  // Cleared before anything else, so a repeated load does not add to the old list and a failed one
  // leaves it empty.
  valueLocalizations_.clear();
  if (!element.IsValid()) return false;
  name_ = element.GetAttribute("name", "");
  caption_ = element.GetAttribute("caption", "");
  localizable_ = element.GetAttributeBool("localizable", true);
  hideIfEmpty_ = element.GetAttributeBool("hideIfEmpty", true);
  // A caption that is not localizable is final now. A localizable one waits for Localize, which
  // needs a provider.
  if (!localizable_) displayCaption_ = caption_;

  const xml::XmlElement visibleIf = FirstChildNamed(element, "visibleIf", false);
  // `visibleIf` takes precedence: when it is present, `hiddenIf` is not read at all.
  if (visibleIf.IsValid()) {
    visibleIf_ = ReadRule(visibleIf);
  } else {
    const xml::XmlElement hiddenIf = FirstChildNamed(element, "hiddenIf", false);
    if (hiddenIf.IsValid()) hiddenIf_ = ReadRule(hiddenIf);
  }
  const xml::XmlElement control = FirstChildNamed(element, "valueControl", false);
  if (control.IsValid()) {
    const xml::XmlNodeList nodes = control.GetChildNodes();
    for (int i = 0; i < nodes.GetCount(); ++i) {
      const xml::XmlElement first = nodes.GetItem(i);
      if (!first.IsValid()) continue;
      if (first.GetName() == kProgressBarControl) valueControl_ = kProgressBarControl;
      // Only the first valid child element decides. A progress bar in second place is not looked
      // at, and its name must match in exact case.
      break;
    }
  }
  ForEachChildNamed(element, "valueLocalizations", false, [&](const xml::XmlElement& list) {
    ForEachChildNamed(list, "item", true, [&](const xml::XmlElement& item) {
      SharedPtr<DeviceViewPropertyValueSpecification> localization(
          new DeviceViewPropertyValueSpecification());
      localization->Load(item);
      if (localization->IsValid()) valueLocalizations_.push_back(localization);
    });
  });
  // Without a `value` or `function` child this ends as null, which also clears a function read
  // earlier.
  valueFunction_ = ReadPropertyFunction(
      FirstChildNamed(FirstChildNamed(element, "value", false), "function", false));
  const xml::XmlElement complex = FirstChildNamed(element, "complexConditions", false);
  if (complex.IsValid()) {
    // Set whenever the element exists, even if its content proves invalid; IsVisible therefore
    // checks both the pointer and IsValid.
    complexCondition_.Reset(new PropertyVisibilityComplexCondition());
    complexCondition_->Load(complex);
  }
  return true;
}

void DeviceViewPropertySpecification::Localize(const ILanguageDataProvider* provider) {
  // Without a provider the last display caption is kept.
  if (provider != nullptr && localizable_) displayCaption_ = provider->GetText(caption_);
}

void DeviceViewPropertySpecification::AddValueLocalization(const std::string& value,
                                                           const std::string& text,
                                                           const PropertyFunction* function) {
  // Both parts are required; a pair with either one empty is ignored silently.
  if (value.empty() || text.empty()) return;
  SharedPtr<PropertyFunction> copy;
  // Copied so that the stored localization does not depend on how long the caller's function
  // lives.
  if (function != nullptr) copy.Reset(new PropertyFunction(*function));
  valueLocalizations_.push_back(SharedPtr<DeviceViewPropertyValueSpecification>(
      new DeviceViewPropertyValueSpecification(value, text, copy)));
}

void DeviceViewPropertySpecification::SetValueFunction(const std::string& name,
                                                       const std::string& pluginUid,
                                                       const PropertyFunctionParam* param0,
                                                       const PropertyFunctionParam* param1) {
  if (name.empty()) return;
  SharedPtr<PropertyFunction> function(new PropertyFunction{name, pluginUid, {}});
  // Params are stored without gaps: if only param1 is given, it becomes the first.
  if (param0 != nullptr) function->params.push_back(*param0);
  if (param1 != nullptr) function->params.push_back(*param1);
  valueFunction_ = function;
}

void DeviceViewPropertySpecification::SetVisibilityRule(const std::string& value,
                                                        const std::string& propertyName,
                                                        bool visible) {
  // Replaces only the rule of the chosen kind. The other stays, so calls with true and with false
  // leave both set, and IsVisible then applies both.
  SharedPtr<PropertyVisibilityRule> rule(new PropertyVisibilityRule{propertyName, value});
  (visible ? visibleIf_ : hiddenIf_) = rule;
}

std::string DeviceViewPropertySpecification::GetRawValue(const IParameters* device) const {
  return device != nullptr ? device->GetParameter(name_) : std::string();
}

bool DeviceViewPropertySpecification::RuleMatches(const PropertyVisibilityRule& rule,
                                                  const IParameters* device,
                                                  const std::string& value) const {
  // The two comparisons differ. With the rule value "OK", a value "ok" of the property itself does
  // not match, but "ok" in another named property does. Without a device the other property counts
  // as empty.
  if (rule.propertyName.empty()) return value == rule.value;
  const std::string other = device != nullptr ? device->GetParameter(rule.propertyName) : std::string();
  return EqualsIgnoringCase(other, rule.value);
}

bool DeviceViewPropertySpecification::IsVisible(const IParameters* device,
                                                const std::string& value) const {
  // A valid complex condition decides alone: the hide-if-empty setting and the simple rules are
  // not consulted, so an empty value can still be shown.
  if (complexCondition_.Get() != nullptr && complexCondition_->IsValid()) {
    return complexCondition_->Evaluate(device);
  }
  // Tested before the rules, so a `visibleIf` for the empty value cannot show the property while
  // hideIfEmpty_ is set.
  if (hideIfEmpty_ && value.empty()) return false;
  bool visible = true;
  if (visibleIf_.Get() != nullptr) visible = RuleMatches(*visibleIf_, device, value);
  // Hiding wins: if both rules match, the property is hidden.
  if (visible && hiddenIf_.Get() != nullptr && RuleMatches(*hiddenIf_, device, value)) visible = false;
  return visible;
}

const DeviceViewPropertyValueSpecification* DeviceViewPropertySpecification::FindValueLocalization(
    const std::string& value) const {
  // The first match in list order wins, so a later entry whose value differs only in case is never
  // reached. Null means that no localization applies.
  for (const auto& localization : valueLocalizations_) {
    if (EqualsIgnoringCase(localization->GetValue(), value)) return localization.Get();
  }
  return nullptr;
}

// Passes the raw caption and the localizable flag, not the display caption, so the receiver can
// localise the property itself.
void DeviceViewPropertySpecification::RegisterInto(
    IDeviceViewContainerPropertiesRegistrator& registrator) const {
  IDeviceViewContainerPropertyValuesRegistrator* values =
      registrator.RegisterProperty(name_, caption_, localizable_, hideIfEmpty_);
  if (values == nullptr) return;
  for (const auto& localization : valueLocalizations_) {
    values->AddValueLocalization(localization->GetValue(), localization->GetText(),
                                 localization->GetFunction().Get());
  }
  if (valueFunction_.Get() != nullptr) {
    const std::vector<PropertyFunctionParam>& params = valueFunction_->params;
    // A function of three or more params is handed over without them.
    const bool passParams = params.size() == 1 || params.size() == 2;
    // The pointers lead into this object's own list and are meant for the duration of the call;
    // SetValueFunction above copies what they point to. With one param the second pointer is null,
    // and with none both are.
    values->SetValueFunction(valueFunction_->name, valueFunction_->pluginUid,
                             passParams ? &params[0] : nullptr,
                             passParams && params.size() == 2 ? &params[1] : nullptr);
  }
  if (!valueControl_.empty()) values->SetValueControl(valueControl_);
  // At most one rule is handed over, `visibleIf` first, the same precedence as in Load.
  if (visibleIf_.Get() != nullptr) {
    values->SetVisibilityRule(visibleIf_->value, visibleIf_->propertyName, true);
  } else if (hiddenIf_.Get() != nullptr) {
    values->SetVisibilityRule(hiddenIf_->value, hiddenIf_->propertyName, false);
  }
  // The condition is passed as a shared pointer rather than rebuilt from its parts.
  if (complexCondition_.Get() != nullptr) values->SetComplexCondition(complexCondition_);
}

/*
 * Turns the XML description of a wizard control into plain members that the control reads later.
 * WizardControlDescriptor::Load reads its own attributes, hands the position and caption elements
 * to their own Load methods, and then builds validators and event handlers from the child lists.
 * Those two collections sit behind shared pointers, so an entry added through one copy of a
 * descriptor shows up in the others. Unknown or duplicate entries are passed over without failing
 * the load. The two arithmetic helpers keep sizes within int.
 */
#include "console/wizards/controls/wizard_control_descriptor.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "console/plugins/expressions/description_reading.h"
#include "console/wizards/conditions/wizard_event_handler.h"
#include "console/wizards/controls/wizard_control_validator.h"
#include "foundation/text/number_text.h"
#include "foundation/values/text_compare.h"
#include "foundation/xml/element.h"
#include "foundation/xml/node_list.h"

int MultiplyHeld(int value, int factor) {
  // The product of two ints fits in 64 bits, so it is exact before clamping: 2147483647 times 14
  // is 30064771058 and comes back as 2147483647.
  const int64_t product = static_cast<int64_t>(value) * factor;
  return static_cast<int>(std::clamp<int64_t>(product, std::numeric_limits<int>::min(),
                                              std::numeric_limits<int>::max()));
}

int AddHeld(int value, int amount) {
  const int64_t sum = static_cast<int64_t>(value) + amount;
  return static_cast<int>(std::clamp<int64_t>(sum, std::numeric_limits<int>::min(),
                                              std::numeric_limits<int>::max()));
}

bool WizardPageControlPosition::Load(const xml::XmlElement& element) {
  if (!element.IsValid()) return false;
  const std::string xText = element.GetAttribute("x", "");
  if (!xText.empty()) {
    x = StrToInt(xText, 0);
    const char last = xText.back();
    // The suffix turns the number into tab stops, so "3t" becomes 3 * 14 = 42 pixels.
    if (x != 0 && (last == 't' || last == 'T')) x = MultiplyHeld(x, kTabStop);
  }
  // Once a position element exists, absent sizes become 0; the initial -1 and -2 survive only when
  // there is no such element.
  y = element.GetAttributeInt("y", 0);
  height = element.GetAttributeInt("height", 0);
  width = element.GetAttributeInt("width", 0);
  offsetTop = element.GetAttributeInt("offsetTop", 0);
  offsetLeft = element.GetAttributeInt("offsetLeft", 0);
  keepRenderLine = element.GetAttributeBool("keepRenderLine", false);
  const std::string alignment = element.GetAttribute("verticalAlignment", "");
  verticalAlignment = EqualsIgnoringCase(alignment, "bottom")   ? kBottom
                      : EqualsIgnoringCase(alignment, "center") ? kCenter
                                                                : kTop;
  return true;
}

bool WizardPageControlCaption::Load(const xml::XmlElement& element) {
  if (!element.IsValid()) return false;
  text = element.GetText();
  width = element.GetAttributeInt("width", 0);
  height = element.GetAttributeInt("height", 0);
  const std::string where = element.GetAttribute("position", "");
  // An absent or empty attribute leaves the member as it was, which is kLeft for a new caption.
  if (!where.empty()) position = EqualsIgnoringCase(where, "top") ? kAbove : kLeft;
  localizable = element.GetAttributeBool("localizable", true);
  // A group number: the captions of one group are aligned to the widest of them.
  groupId = element.GetAttributeInt("groupId", 0);
  return true;
}

// Both collections are allocated here because LoadEvents and the two Add methods dereference them
// without a null check.
WizardControlDescriptor::WizardControlDescriptor()
    : events(new EventHandlers()), validators(new Validators()) {}

WizardControlDescriptor::WizardControlDescriptor(const WizardControlDescriptor& other) = default;
WizardControlDescriptor& WizardControlDescriptor::operator=(const WizardControlDescriptor& other) =
    default;
WizardControlDescriptor::~WizardControlDescriptor() = default;

bool WizardControlDescriptor::Load(const xml::XmlElement& element) {
  if (!element.IsValid()) return false;
  paramName = element.GetAttribute("paramName", "");
  summaryGroupID = element.GetAttribute("summaryGroupID", "");
  paramCaption = element.GetAttribute("paramCaption", "");
  id = element.GetAttribute("id", "");
  editable = element.GetAttributeBool("editable", true);
  enabled = element.GetAttributeBool("enabled", true);
  visible = element.GetAttributeBool("visible", true);
  multiline = element.GetAttributeBool("multiline", false);
  readonly = element.GetAttributeBool("readonly", false);
  actual = element.GetAttributeBool("actual", true);
  isLocal = element.GetAttributeBool("isLocal", false);
  // The results are ignored on purpose of being optional: a missing child gives an invalid
  // element, its Load returns false, and the defaults stay in force.
  position.Load(FirstChildNamed(element, "position", false));
  caption.Load(FirstChildNamed(element, "caption", false));
  LoadValidators(FirstChildNamed(element, "validators", false));
  LoadEvents(FirstChildNamed(element, "events", false));
  loaded = true;
  return true;
}

void WizardControlDescriptor::LoadValidators(const xml::XmlElement& list) {
  if (!list.IsValid()) return;
  const xml::XmlNodeList children = list.GetChildNodes();
  for (int i = 0; i < children.GetCount(); ++i) {
    const xml::XmlElement child = children.GetItem(i);
    if (!child.IsValid()) continue;
    SharedPtr<WizardControlValidator> validator = CreateWizardControlValidator(child.GetName());
    if (validator.Get() == nullptr) continue;
    // Loading precedes AddValidator, which compares ids, so an id read from the element must
    // already be in place.
    validator->Load(child);
    AddValidator(validator);
  }
}

void WizardControlDescriptor::LoadEvents(const xml::XmlElement& list) {
  if (!list.IsValid()) return;
  const xml::XmlNodeList children = list.GetChildNodes();
  for (int i = 0; i < children.GetCount(); ++i) {
    const xml::XmlElement child = children.GetItem(i);
    if (!child.IsValid()) continue;
    const int type = ParseWizardEventType(child.GetAttribute("eventType", ""));
    // The first handler of an event type wins; a later element of the same type is not even read.
    if (type == 0 || events->count(type) != 0) continue;
    SharedPtr<WizardEventHandler> handler(new WizardEventHandler(type));
    (*events)[type] = handler;
    handler->Load(child);
  }
}

void WizardControlDescriptor::AddValidator(const SharedPtr<WizardControlValidator>& validator) {
  if (validator.Get() == nullptr) return;
  // Only validators with an id are checked for duplicates, so several without one can stand side
  // by side. For equal ids the earlier validator stays.
  if (!validator->GetId().empty() && FindValidator(validator->GetId()).Get() != nullptr) return;
  validators->push_back(validator);
}

SharedPtr<WizardControlValidator> WizardControlDescriptor::FindValidator(
    const std::string& validatorId) const {
  if (validatorId.empty() || validators.Get() == nullptr) return {};
  for (const auto& validator : *validators) {
    if (EqualsIgnoringCase(validator->GetId(), validatorId)) return validator;
  }
  return {};
}

void WizardControlDescriptor::AddEventHandler(const SharedPtr<WizardEventHandler>& handler) {
  if (handler.Get() == nullptr) return;
  // emplace leaves an existing entry untouched, which gives the same first-one-wins rule as
  // LoadEvents.
  events->emplace(handler->GetEventType(), handler);
}

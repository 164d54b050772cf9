/*
 * Reads a dialog's description from XML into attributes, a list of template controls and a list of
 * validator conditions. Dialogs take copies through CloneControlsInto, so the templates stay as
 * they were read.
 */
#include "console/wizards/description/dialog_descriptor.h"

#include <exception>

#include "console/plugins/expressions/description_reading.h"
#include "console/services/log_manager.h"
#include "console/wizards/conditions/wizard_condition.h"
#include "console/wizards/controls/wizard_control_lists.h"
#include "console/wizards/controls/wizard_page_control.h"
#include "foundation/xml/element.h"

namespace {
// The longest part of a reading failure's text that goes into the log.
constexpr size_t kLoggedFailureLength = 256;
}  // namespace

DialogDescriptor::DialogDescriptor() : controls_(new Controls()), validators_(new Validators()) {}
DialogDescriptor::~DialogDescriptor() = default;

bool DialogDescriptor::Load(const xml::XmlElement& element) {
  // Cleared first and set again only after the last read, so a failed reload does not pass for a
  // loaded description. Attributes read before an exception keep their new values.
  loaded_ = false;
  if (!element.IsValid()) return false;
  try {
    name_ = element.GetAttribute("name", "");
    titleId_ = element.GetAttribute("titleID", "");
    deviceType_ = element.GetAttribute("deviceType", "");
    helpId_ = element.GetAttribute("helpID", "");
    height_ = element.GetAttributeInt("height", kDefaultHeight);
    width_ = element.GetAttributeInt("width", kDefaultWidth);
    const xml::XmlElement controls = FirstChildNamed(element, "controls", false);
    // A list is emptied only when its section exists; without the section, a second Load keeps the
    // earlier entries.
    if (controls.IsValid()) {
      controls_->clear();
      ReadWizardControls(controls, *controls_);
    }
    const xml::XmlElement validators = FirstChildNamed(element, "validators", false);
    if (validators.IsValid()) {
      validators_->clear();
      ReadValidatorConditions(validators, *validators_);
    }
    loaded_ = true;
  } catch (const std::exception& error) {
    // Limits the log entry: a text of 300 characters is cut to its first 256.
    const std::string reason = std::string(error.what()).substr(0, kLoggedFailureLength);
    GetLogManager().LogError(0, "Failed to load dialog %s. %s", name_.c_str(), reason.c_str());
  }
  return loaded_;
}

void DialogDescriptor::CloneControlsInto(const SharedPtr<Controls>& controls) const {
  if (controls.Get() == nullptr) return;
  // Fills the caller's list, and a null list is simply ignored.
  CloneWizardControls(*controls_, *controls);
}

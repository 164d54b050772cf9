/*
 * Bounds a numeric input by the megabytes free on a disk location or in a server's memory. Load
 * picks the kind of space and adds a range validator, EvaluateValue finds which parameter holds
 * the location, and entering the page forward runs UpdateFreeSpace, which measures and passes the
 * bounds through SetRange to both the spinner and the validator. A failed measurement comes back
 * as 0 from either measuring function.
 */
#include "console/wizards/controls/wizard_control_space_selector.h"

#include <algorithm>
#include <climits>

#include "console/plugins/expressions/description_reading.h"
#include "console/plugins/expressions/expression.h"
#include "console/controller/operations/wizard_execution_context.h"
#include "console/wizards/controls/wizard_control_range_validator.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"
#include "foundation/values/text_compare.h"
#include "foundation/xml/element.h"
#include "platform/os/file_system.h"
#include "platform/os/windows_path.h"

namespace {

constexpr const char* kDefaultMessageKey = "IDS_SPACE_SELECTOR_DEFAULT_VALIDATOR_ERROR_MESSAGE";
constexpr uint64_t kMegabyte = 1048576;

int SpaceTypeOf(const std::string& text) {
  if (EqualsIgnoringCase(text, "memory")) return WizardControlSpaceSelector::kMemory;
  if (EqualsIgnoringCase(text, "uncPath")) return WizardControlSpaceSelector::kUncPath;
  // Any other text, the empty one included, counts as a logical drive.
  return WizardControlSpaceSelector::kLogicalDrive;
}

}  // namespace

int64_t FreeMemoryMegabytesOf(const HostID& server) {
  if (server.IsEmpty()) return 0;
  CLVResponse information;
  if (LumivaneFacade::GetServerInformation(server, &information, 0) != 0 || !information.IsOK()) return 0;
  const std::string bytes = information.GetParam("RAMAvailable");
  // Only digits are let through, and at most 19 of them, which always fit in 64 bits; stoull would
  // throw on other text or on overflow. "8589934592" bytes give 8192.
  if (bytes.empty() || bytes.find_first_not_of("0123456789") != std::string::npos || bytes.size() > 19) return 0;
  return static_cast<int64_t>(std::stoull(bytes) / kMegabyte);
}

int64_t FreeMegabytesAt(const std::string& location) {
  // A drive alone ("D:") names its root.
  std::string path = location;
  if (path.size() == 2 && path[1] == ':') path.push_back('\\');
  const os::HostPath host = os::ToHostPath(path);
  os::DiskSpace space;
  if (!host || os::QueryDiskSpace(host.path, &space) != os::kErrorSuccess) return 0;
  return static_cast<int64_t>(space.free_to_caller / kMegabyte);
}

bool WizardControlSpaceSelector::Load(const xml::XmlElement& element) {
  if (!WizardControlInputNumeric::Load(element)) return false;
  const xml::XmlElement space = FirstChildNamed(element, "space", false);
  if (!space.IsValid()) return true;
  spaceType_ = SpaceTypeOf(space.GetAttribute("type", ""));
  if (spaceType_ != kMemory) sourceExpression_ = space.GetAttribute("sourceField", "");
  validatorMessage_ = space.GetAttribute("defaultValidatorErrorMessage", kDefaultMessageKey);
  // The console's own key is in the console's texts; a description's key in its plug-in's.
  SharedPtr<WizardControlValidator> range(new WizardControlRangeValidator(
      0, 0, validatorMessage_, validatorMessage_ == kDefaultMessageKey));
  // SetRange looks the validator up by this id. Until it does, the bounds 0 and 0 refuse every
  // text.
  range->SetId(kRangeValidatorId);
  AddValidator(range);
  SetSpinnerOn();
  return true;
}

void WizardControlSpaceSelector::EvaluateValue(IWizardExecutionContext* context) {
  WizardControlInputNumeric::EvaluateValue(context);
  // The expression yields the name of a parameter, not the location itself; UpdateFreeSpace reads
  // the parameter's value at the time it measures.
  sourceParameter_ =
      sourceExpression_.empty() ? std::string() : Expression(sourceExpression_).Evaluate(context);
}

void WizardControlSpaceSelector::OnPageUpdate(IWizardExecutionContext* context, bool returning) {
  WizardControlInputNumeric::OnPageUpdate(context, returning);
  // Skipped on the way back, since measuring a disk location would overwrite the number in the
  // field.
  if (!returning) UpdateFreeSpace(context);
}

void WizardControlSpaceSelector::UpdateFreeSpace(IWizardExecutionContext* context) {
  if (context == nullptr) return;
  if (spaceType_ == kMemory) {
    const int64_t free = FreeMemoryMegabytesOf(GetCurrentHost(*context));
    SetRange(free > 0 ? 1 : 0, free);
    return;
  }
  std::string location = context->GetParameterValue(sourceParameter_);
  // The parameter holds a bare letter here: "D" becomes "D:", which FreeMegabytesAt completes to
  // the root.
  if (spaceType_ == kLogicalDrive && !location.empty()) location.push_back(':');
  int64_t minimum = 0;
  int64_t free = 0;
  if (!location.empty()) {
    // A location that cannot be measured ends with the bounds 1 and 0, an empty one with 0 and 0;
    // the validator refuses every text in both cases.
    minimum = 1;
    free = FreeMegabytesAt(location);
  }
  SetNumber(free);
  SetRange(minimum, free);
}

void WizardControlSpaceSelector::SetRange(int64_t minimum, int64_t maximum) {
  // The spinner takes int, so its upper end is held at INT_MAX, while the validator receives the
  // full 64-bit maximum.
  SetSpinnerRange(static_cast<int>(minimum), static_cast<int>(std::min<int64_t>(maximum, INT_MAX)));
  SharedPtr<WizardControlValidator> found = GetDescriptor().FindValidator(kRangeValidatorId);
  // Without a "space" child no validator was added by Load; when none is found the cast gives null
  // and only the spinner is bounded.
  if (auto* range = dynamic_cast<WizardControlRangeValidator*>(found.Get())) {
    range->SetRange(minimum, maximum);
  }
}

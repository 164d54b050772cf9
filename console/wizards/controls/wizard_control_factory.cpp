/*
 * Maps the element names of a wizard description to functions that build the matching controls.
 * Two tables work together: kControlNames says which names are allowed at all, and the map behind
 * Makers holds the names that can be built now. Registration checks the first table and writes the
 * second, while creation reads just the second. A new control class therefore needs its name in
 * kControlNames, and either an entry in Makers or a call of RegisterWizardControl before a page
 * that uses it is built.
 */
#include "console/wizards/controls/wizard_control_factory.h"

#include <algorithm>
#include <iterator>
#include <map>

#include "console/wizards/controls/wizard_control_button.h"
#include "console/wizards/controls/wizard_control_line.h"
#include "console/wizards/controls/wizard_control_input_time.h"
#include "console/wizards/controls/wizard_control_dialog.h"
#include "console/wizards/controls/wizard_control_calendar.h"
#include "console/wizards/controls/wizard_control_check_box.h"
#include "console/wizards/controls/wizard_control_combo_box.h"
#include "console/wizards/controls/wizard_control_containers.h"
#include "console/wizards/controls/wizard_control_dedupl_bases_list.h"
#include "console/wizards/controls/wizard_control_devices_list_ex.h"
#include "console/wizards/controls/wizard_control_device_lists.h"
#include "console/wizards/controls/wizard_control_devices_combo_box.h"
#include "console/wizards/controls/wizard_control_diagram.h"
#include "console/wizards/controls/wizard_control_file_selector.h"
#include "console/wizards/controls/wizard_control_host_interface_selector.h"
#include "console/wizards/controls/wizard_control_input_box.h"
#include "console/wizards/controls/wizard_control_input_ip_address.h"
#include "console/wizards/controls/wizard_control_input_numeric.h"
#include "console/wizards/controls/wizard_control_input_target_name.h"
#include "console/wizards/controls/wizard_control_label.h"
#include "console/wizards/controls/wizard_control_list.h"
#include "console/wizards/controls/wizard_control_luns_list.h"
#include "console/wizards/controls/wizard_control_lv_devices_list.h"
#include "console/wizards/controls/wizard_control_radios.h"
#include "console/wizards/controls/wizard_control_server_object_lists.h"
#include "console/wizards/controls/wizard_control_slider_bar.h"
#include "console/wizards/controls/wizard_control_space_selector.h"
#include "console/wizards/controls/wizard_control_alua_preferred_list.h"
#include "console/wizards/controls/wizard_control_summary.h"
#include "console/wizards/controls/wizard_control_tape_lists.h"
#include "console/wizards/controls/wizard_control_target_selector.h"
#include "console/wizards/controls/wizard_control_verification_task_list.h"
#include "console/wizards/controls/wizard_page_control.h"

namespace {

// Every control element a description may hold: the check box, inputs, lists, panels, the
// mirror partner controls and buttons.
constexpr const char* kControlNames[] = {
    "fileSelector",      "stackPanel",        "checkBox",           "inputBox",
    "ipAddress",         "inputNumeric",      "calendar",           "inputTime",
    "portNumber",        "label",             "list",               "radiosBox",
    "comboBox",          "devicesListEx",     "panel",              "devicesList",
    "lunsList",          "deduplBasesList",   "partitionsList",     "opticalDevicesList",
    "machinesList",      "tasksList",         "ALUAPreferredList",  "line",
    "summaryBox",        "storagePoolList",   "storageServersList", "archivesList",
    "comboBoxTargets",   "targetInputBox",    "hostInterfaceSelector", "drivesList",
    "spaceSelector",     "sliderBar",         "interfacesList",     "visualinterfacesList",
    "diagram",           "devicesComboBox",   "hostsList",          "targetsList",
    "lvDevicesList",     "vtlSlotsList",      "vtlTapesList",       "vtlTemplatesList",
    "dialogButton",      "partnerInterface",  "button",
};

// Gives a maker that allocates a fresh Control on each call. Control must derive from
// WizardPageControl and have a default constructor that can be reached from here. The caller of
// the maker owns the raw pointer it returns.
template <typename Control>
WizardControlMaker MakerOf() {
  return [] { return new Control(); };
}

// The controls this folder builds; the others install theirs.
std::map<std::string, WizardControlMaker>& Makers() {
  // Built on the first call and kept for the rest of the run, so a registration made early, even
  // from another file's static initializer, finds the table already filled. Six allowed names,
  // among them "machinesList", "hostsList" and "partnerInterface", have no entry here and create
  // nothing until a maker is registered. A name added here should also stand in kControlNames, or
  // it could be created but not replaced by registration.
  static std::map<std::string, WizardControlMaker> makers = {
      {"ALUAPreferredList", MakerOf<WizardControlALUAPreferredList>()},
      {"button", MakerOf<WizardControlButton>()},
      {"calendar", MakerOf<WizardControlCalendar>()},
      {"checkBox", MakerOf<WizardControlCheckBox>()},
      {"comboBox", MakerOf<WizardControlComboBox>()},
      {"comboBoxTargets", MakerOf<WizardControlTargetSelector>()},
      {"deduplBasesList", MakerOf<WizardControlDeduplBasesList>()},
      {"devicesComboBox", MakerOf<WizardControlDevicesComboBox>()},
      {"devicesList", MakerOf<WizardControlDevicesList>()},
      {"devicesListEx", MakerOf<WizardControlDevicesListEx>()},
      {"dialogButton", MakerOf<WizardControlDialog>()},
      {"drivesList", MakerOf<WizardControlDrivesList>()},
      {"diagram", MakerOf<WizardControlDiagram>()},
      {"fileSelector", MakerOf<WizardControlFileSelector>()},
      {"hostInterfaceSelector", MakerOf<WizardControlHostInterfaceSelector>()},
      {"inputBox", MakerOf<WizardControlInputBox>()},
      {"ipAddress", MakerOf<WizardControlInputIPAddress>()},
      {"inputNumeric", MakerOf<WizardControlInputNumeric>()},
      {"inputTime", MakerOf<WizardControlInputTime>()},
      {"label", MakerOf<WizardControlLabel>()},
      {"line", MakerOf<WizardControlLine>()},
      {"list", MakerOf<WizardControlList>()},
      {"lunsList", MakerOf<WizardControlLunsList>()},
      {"lvDevicesList", MakerOf<WizardControlLumivaneDevicesList>()},
      {"opticalDevicesList", MakerOf<WizardControlOpticalDevicesList>()},
      {"panel", MakerOf<WizardControlPanel>()},
      {"partitionsList", MakerOf<WizardControlPartitionsList>()},
      {"portNumber", MakerOf<WizardControlInputPortNumber>()},
      {"radiosBox", MakerOf<WizardControlRadios>()},
      {"sliderBar", MakerOf<WizardControlSliderBar>()},
      {"spaceSelector", MakerOf<WizardControlSpaceSelector>()},
      {"storagePoolList", MakerOf<WizardControlStoragePoolList>()},
      {"storageServersList", MakerOf<WizardControlStorageServersList>()},
      {"stackPanel", MakerOf<WizardControlStackPanel>()},
      {"summaryBox", MakerOf<WizardControlSummaryCtrl>()},
      {"targetInputBox", MakerOf<WizardControlInputTargetName>()},
      {"targetsList", MakerOf<WizardControlTargetsList>()},
      {"tasksList", MakerOf<WizardControlVerificationTaskList>()},
      {"vtlSlotsList", MakerOf<WizardControlVTLDeviceSlotsList>()},
      {"vtlTapesList", MakerOf<WizardControlVTLDeviceTapesList>()},
      {"vtlTemplatesList", MakerOf<WizardControlVTLTemplatesList>()},
  };
  // Handed out by reference, so that what RegisterWizardControl writes is seen by the next
  // creation.
  return makers;
}

bool IsControlName(const std::string& name) {
  // The lambda takes the name as a std::string, so == compares the characters and not the
  // pointers. A linear search is enough for this short table.
  return std::any_of(std::begin(kControlNames), std::end(kControlNames),
                     [&name](const char* known) { return name == known; });
}

}  // namespace

bool RegisterWizardControl(const std::string& elementName, WizardControlMaker maker) {
  // An empty std::function is refused here because calling it later, in CreateWizardControl, would
  // throw std::bad_function_call.
  if (!IsControlName(elementName) || !maker) return false;
  // Adds the name or replaces the maker it had, so the last registration wins, over the built-in
  // entries too. Controls that were already created are not affected.
  Makers()[elementName] = std::move(maker);
  return true;
}

SharedPtr<WizardPageControl> CreateWizardControl(const std::string& elementName) {
  const auto& makers = Makers();
  // Looked up with find and not with operator[], which would insert an empty maker for an unknown
  // name. A name that is allowed but has no maker ends the same way as an unknown one, with an
  // empty pointer.
  auto found = makers.find(elementName);
  // The new control goes straight into the shared pointer, which owns it from then on; nobody else
  // keeps the raw pointer.
  return found == makers.end() ? SharedPtr<WizardPageControl>()
                               : SharedPtr<WizardPageControl>(found->second());
}

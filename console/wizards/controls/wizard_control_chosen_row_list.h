#pragma once

#include <string>

#include "console/wizards/controls/wizard_control_list.h"

// The base of the lists whose value is only ever read from the row the user chose: a value
// written to the control from a parameter does not change it, the control reacts to no window
// event of its own and a saved page keeps nothing of it. User-interface thread.
class WizardControlChosenRowList : public WizardControlList {
 public:
  bool Save(const xml::XmlElement&) const override { return true; }
  bool HandleEvent(int) override { return false; }
  void SetValue(const std::string&) override {}

 protected:
  WizardControlChosenRowList() = default;
  WizardControlChosenRowList(const WizardControlChosenRowList& other) : WizardControlList(other) {}
};

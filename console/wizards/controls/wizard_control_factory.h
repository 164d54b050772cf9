#pragma once

#include <functional>
#include <string>

#include "foundation/memory/shared_ptr.h"

class WizardPageControl;

// The control of a control element's name, made with its class's default constructor, for
// pages, panels, stack panels and described dialogs; an empty pointer for a name that is no
// control's. Names are compared exactly, case included ("Label" is none). The caller loads
// the element into the result.
SharedPtr<WizardPageControl> CreateWizardControl(const std::string& elementName);

// Makes a new control of one class.
using WizardControlMaker = std::function<WizardPageControl*()>;

// Installs the maker of the control classes named `elementName`; false, and nothing changes,
// for a name that is no control element's. The control classes install theirs as they are
// built (and tests their own controls); a name without a maker creates nothing.
// User-interface thread.
bool RegisterWizardControl(const std::string& elementName, WizardControlMaker maker);

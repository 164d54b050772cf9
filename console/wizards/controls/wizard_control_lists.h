#pragma once

#include <vector>

#include "foundation/memory/shared_ptr.h"

class WizardPageControl;
namespace xml {
class XmlElement;
}

// The template controls of a `controls` element (a page's or a described dialog's), in
// document order: each element child whose name the control factory knows, read from it; other
// names are skipped without a message. Appends to `controls`.
void ReadWizardControls(const xml::XmlElement& controls,
                        std::vector<SharedPtr<WizardPageControl>>& into);

// Replaces `clones` with clones of the template controls, each followed by the clones of its
// nested controls (depth first), so the list is flat, containers first.
void CloneWizardControls(const std::vector<SharedPtr<WizardPageControl>>& templates,
                         std::vector<SharedPtr<WizardPageControl>>& clones);

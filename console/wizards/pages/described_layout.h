#pragma once

#include <cstdint>
#include <map>
#include <vector>

class WizardPageTemplate;
namespace ui {
class Window;
}

// How described pages and described dialogs place their controls and number their windows;
// both run the same code. User-interface thread.

// Caption windows are numbered from this id on, up to the id before the next kind's base.
inline constexpr uint16_t kDescribedCaptionBaseId = 4000;
inline constexpr int kLastDescribedCaptionId = 4019;

// Places the page's controls that are not placed yet and are no nested ones (their containers
// place those) with the wizard metrics, every new line from the left margin, then gives the
// left captions of each caption group the width of the group's widest caption.
void LayOutDescribedControls(WizardPageTemplate& page);

// The id of a new window under `baseId`: the id of the last window given under it plus 1, or
// `firstId` for the first one. The caller creates its window with that id before it asks for
// the next.
int AllocateDescribedWindowId(std::map<uint16_t, std::vector<ui::Window*>>& windowsByBaseId,
                              uint16_t baseId, int firstId, ui::Window* window);

// The id of a new caption window: the next of kDescribedCaptionBaseId to
// kLastDescribedCaptionId, or 0 once they are used up (logged): a caption raises no event, but
// a number past the range would be another kind's, whose notifications go to its controls.
int AllocateDescribedCaptionId(std::map<uint16_t, std::vector<ui::Window*>>& windowsByBaseId,
                               ui::Window* window);

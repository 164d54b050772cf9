#pragma once

#include <cstdint>
#include <string>

#include "console/pages/controls/microsoft_wizard_render_metrix.h"

class ControlRenderContext;
class WizardControlDescriptor;
class WizardPageControlPosition;
class WizardPageControl;
namespace ui {
class Window;
struct Point;
}

// What the wizard controls share when they make their windows. User-interface thread.

// The window id for `window` of `control` under `baseId`, within the range up to `lastId` that
// the page routes (0 off a page); WizardPageTemplate::kNoIdLeft when the range is full, which is
// logged: the control then makes no window (the page shows the others).
int AllocateRoutedWindowId(WizardPageControl& control, uint16_t baseId, int lastId,
                           ui::Window* window);

// The style bits of a control window as its description gives them: hidden unless `visible`,
// disabled when `disabled`, and a tab stop.
uint32_t ControlWindowStyle(const WizardControlDescriptor& descriptor, bool disabled);

// Moves the cursor by the control's own offset on its line: right by a positive `x`, down by a
// positive `y` (a zero or negative one keeps the cursor).
void OffsetByPosition(ControlRenderContext& context, const WizardPageControlPosition& position);

// Moves the cursor past a control of that size: along the line with `keepRenderLine`, else to
// a new line below it with the line spacing.
void AdvancePastControl(ControlRenderContext& context, const WizardPageControlPosition& position,
                        int width, int height);

// An edit box's size and place as the inputs lay it out: the position's height (-1: the edit
// height), its width (-2: the rest of the row) and 2 pixels more, starting one pixel left of the
// cursor.
int EditBoxHeight(const ControlRenderContext& context, const WizardPageControlPosition& position);
int EditBoxWidth(const ControlRenderContext& context, const WizardPageControlPosition& position);
ui::Point EditBoxOrigin(const ControlRenderContext& context);

// The metrics' fields by name.
using WizardMetric = MicrosoftWizardRenderMetrix;

// A wizard metric of the layout (a WizardMetric field); 0 without metrics.
int32_t LayoutMetric(const ControlRenderContext& context, int field);

// `templateText` with its first two "%s" replaced by `first` and `second` ("%%" is one "%",
// any other "%" stays as written): the description's text never acts as a format of its own.
std::string FillTwoTexts(const std::string& templateText, const std::string& first,
                         const std::string& second);

// The text of a masked box as a value: the empty text while it shows nothing but the mask's
// literals and blanks (an empty "00:00" box reads ":"), else the text itself.
std::string MaskedBoxValue(const std::string& shown, const std::string& mask);

#pragma once

#include "console/pages/controls/render_metrix.h"

// The one metric set of the console's wizard pages and of the dialogs built from wizard
// descriptions. The fields that the layout cursor and the wizard controls read have names here.
class MicrosoftWizardRenderMetrix : public RenderMetrix {
 public:
  enum Field : int {
    kPageWidth = 1,
    kPageHeight = 2,
    kLeftMargin = 3,
    kRightMargin = 4,
    kTopMargin = 5,
    kLineSpacing = 6,
    kSmallVerticalGap = 7,
    kSmallHorizontalGap = 8,
    kControlGap = 9,
    kGroupFrameSideInset = 11,
    kGroupFrameCaptionAllowance = 13,
    kGroupFrameTopInset = 14,
    kIpAddressWidth = 15,
    kIpAddressHeight = 16,
    kPortInputWidth = 17,
    kRadioButtonHeight = 18,
    kButtonWidth = 19,
    kButtonHeight = 20,
    kEditHeight = 21,
    kStandardInputWidth = 22,
    kComboBoxHeight = 23,
    kTrackBarHeight = 27,
    kCheckBoxHeight = 29,
    kWidthBetweenMargins = 30,
    kListHeight = 31,
    kCaptionHeight = 32,
    kSideButtonSpacing = 33,
    kItemGap = 34,
    kSideButtonWidth = 35,
    kTextIndent = 36,
    kLabelHeight = 37,
  };

  MicrosoftWizardRenderMetrix();
};

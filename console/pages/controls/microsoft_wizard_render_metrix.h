#pragma once

#include "console/pages/controls/render_metrix.h"

// The one metric set of the console's wizard pages and of the dialogs built from wizard
// descriptions. The fields that the layout cursor reads have names here.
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
    kWidthBetweenMargins = 30,
  };

  MicrosoftWizardRenderMetrix();
};

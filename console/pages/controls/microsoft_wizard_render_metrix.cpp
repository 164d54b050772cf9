#include "console/pages/controls/microsoft_wizard_render_metrix.h"

MicrosoftWizardRenderMetrix::MicrosoftWizardRenderMetrix() {
  static constexpr int32_t kValues[kCount] = {523, 279, 21, 21, 8,  7,  3,  5,  10,  5,  14, 14, 8,
                                              12,  98,  21, 25, 21, 75, 23, 21, 300, 21, 50, 22, 50,
                                              30,  300, 21, 0,  80, 21, 4,  10, 21,  14, 21};
  for (int number = 1; number <= kCount; ++number) Set(number, kValues[number - 1]);
  // The width between the side margins follows from the page width.
  Set(kWidthBetweenMargins, Get(kPageWidth) - Get(kLeftMargin) - Get(kRightMargin));
}

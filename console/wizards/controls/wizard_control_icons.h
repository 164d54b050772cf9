#pragma once

#include <cstdint>
#include <string_view>

namespace ui {
class Image;
}

// The small icons that labels and radio items show before their texts, by the names the
// descriptions give them; their markup finds them as "res://#N" in the program's icon set.
// User-interface thread.

// The console's icon resource of "warning" 398, "info" 351, "error" 399 or "lock" 283 (case
// ignored); 0 for any other name.
uint32_t WizardIconResourceId(std::string_view name);

// The picture of the refresh buttons beside the selectors' lists (icon 327), 16 by 16.
ui::Image WizardRefreshIcon();

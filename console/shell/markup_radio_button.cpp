#include "console/shell/markup_radio_button.h"

#include <memory>

#include "platform/ui/markup/element_registry.h"

void RegisterMarkupRadioButton() {
  // A tag registered once stays for the rest of the process.
  ui::markup::RegisterElementType(MarkupRadioButton::kTag,
                                  [] { return std::make_unique<MarkupRadioButton>(); });
}

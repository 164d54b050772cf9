#include "console/wizards/coded/bases/clv_property_sheet.h"

#include "console/pages/controls/console_context_help_btn.h"
#include "platform/ui/window/messages.h"

CLVPropertySheet::CLVPropertySheet(std::string_view caption, ui::Window* parent, int firstPage)
    : ui::PropertySheet(caption, parent, firstPage),
      help_(std::make_unique<ConsoleContextHelpBtn>(ui::id::kHelpCommand, true)) {}

CLVPropertySheet::~CLVPropertySheet() = default;

void CLVPropertySheet::AdoptPage(CLVPropertyPage&) {
  if (IsAeroWizard()) help_->Install(*this);
}

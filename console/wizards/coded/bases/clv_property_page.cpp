#include "console/wizards/coded/bases/clv_property_page.h"

#include "console/wizards/coded/bases/clv_property_sheet.h"

CLVPropertyPage::CLVPropertyPage(int templateId, int captionId)
    : ui::PropertyPage(templateId), captionId_(captionId) {}

bool CLVPropertyPage::OnInitDialog() {
  if (!ui::PropertyPage::OnInitDialog()) return false;
  for (ui::Window* window = parent(); window != nullptr; window = window->parent()) {
    if (auto* sheet = dynamic_cast<CLVPropertySheet*>(window)) {
      sheet->AdoptPage(*this);
      break;
    }
  }
  return true;
}

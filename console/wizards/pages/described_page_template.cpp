#include "console/wizards/pages/described_page_template.h"

#include <mutex>
#include <string>

#include "console/services/log_manager.h"
#include "platform/ui/dialog/template_registry.h"

void RegisterDescribedPageTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    std::string error;
    if (!ui::DialogTemplateRegistry::Instance().LoadXml(
            R"(<dialogs><dialog id="229" width="338" height="170" font="MS Shell Dlg" size="8" caption="" style="nocaption"/></dialogs>)",
            &error)) {
      GetLogManager().LogError(0, "The described pages' dialog template does not load: %s", error.c_str());
    }
  });
}

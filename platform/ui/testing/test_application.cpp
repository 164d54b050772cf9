#include "platform/ui/testing/test_application.h"

#include <cstdlib>

#include "platform/ui/app/application.h"

namespace ui::testing {

Application& TestApplication() {
  if (Application* running = Application::Current()) return *running;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // Kept until the process ends: the toolkit does not come back after its application went.
  static Application* application = new Application({"lumivane-tests"});
  return *application;
}

}  // namespace ui::testing

#include "platform/ui/testing/test_application.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdlib>

#include "platform/ui/app/application.h"
#include "platform/ui/app/ui_thread.h"

namespace ui::testing {

Application& TestApplication() {
  if (Application* running = Application::Current()) return *running;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // Kept until the process ends: the toolkit does not come back after its application went.
  static Application* application = new Application({"lumivane-tests"});
  return *application;
}

void ForgetQuitRequest() {
  ProcessPendingMessages();
  // The main loop clears the toolkit's quit state when it starts and when it ends.
  QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
  QCoreApplication::exec();
}

}  // namespace ui::testing

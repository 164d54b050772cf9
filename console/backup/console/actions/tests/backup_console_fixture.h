// The fixture of the backup console's tests against the local backup server: the test
// application and the server's files made once for the suite, and the front controller the
// console is installed on.
#pragma once

#include "console/controller/console_front_controller.h"
#include "console/services/notifications/notification_manager.h"
#include "platform/ui/testing/test_application.h"
#include "tests/backup_client/tests/backup_transport_fixture.h"

namespace backup_console_testing {

class BackupConsoleTest : public backup_transport_testing::BackupTransportTest {
 protected:
  static void SetUpTestSuite() {
    ui::testing::TestApplication();
    BackupTransportTest::SetUpTestSuite();
  }
  static void TearDownTestSuite() { DestroyNotificationManager(); }

  ConsoleFrontController controller_;
};

}  // namespace backup_console_testing

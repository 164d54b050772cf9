// The main of every test program: a fault that ends it (in a test or in its own teardown)
// leaves the platform's crash report on standard error, which the test run keeps with the
// test's output: the signal, the thread and its stack down to the faulting function's file and
// line. Then GoogleTest and GoogleMock, as their own main would run them.
#include <gmock/gmock.h>

#include "platform/os/crash_report.h"

int main(int argc, char** argv) {
  os::InstallCrashReport("");
  testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}

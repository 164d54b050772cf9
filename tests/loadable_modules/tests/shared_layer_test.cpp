// Two modules loaded into one process share the program's operating-system layer: what one
// holds open, the other cannot take; the clock, the thread's last error and the volume table
// the program sets are the ones the modules see.
#include <gtest/gtest.h>

#include <string>

#include "build_tree_paths.h"
#include "platform/os/clock.h"
#include "platform/os/dynamic_library.h"
#include "platform/os/error.h"
#include "platform/os/file.h"
#include "platform/os/file_system.h"
#include "platform/os/windows_path.h"
#include "tests/loadable_modules/probe/layer_probe.h"
#include "tests/support/temporary_folder.h"

namespace loadable_modules::testing {
namespace {

const std::string kProbeFolder = std::string(LUMIVANE_BINARY_DIR "/tests/loadable_modules");

// One loaded copy of the layer probe with its entry points bound.
class Probe {
 public:
  // A constructor cannot use the fatal ASSERT macros, so failures are only recorded here and the
  // fixture asks bound() before a test calls through the pointers.
  explicit Probe(const std::string& file) {
    const os::ErrorCode opened = library_.Open(kProbeFolder + "/" + file);
    EXPECT_EQ(opened, os::kErrorSuccess) << library_.error_text();
    // decltype takes the pointer's type from the header without evaluating the expression, so the
    // test needs no definition of the function at link time, and a changed signature in the header
    // carries over here.
    hold_exclusive = Bind<decltype(&probe_hold_exclusive)>("probe_hold_exclusive");
    release = Bind<decltype(&probe_release)>("probe_release");
    open_shared = Bind<decltype(&probe_open_shared)>("probe_open_shared");
    monotonic_milliseconds =
        Bind<decltype(&probe_monotonic_milliseconds)>("probe_monotonic_milliseconds");
    thread_error = Bind<decltype(&probe_thread_error)>("probe_thread_error");
    host_folder = Bind<decltype(&probe_host_folder)>("probe_host_folder");
  }

  bool bound() const {
    return hold_exclusive && release && open_shared && monotonic_milliseconds && thread_error &&
           host_folder;
  }

  decltype(&probe_hold_exclusive) hold_exclusive = nullptr;
  decltype(&probe_release) release = nullptr;
  decltype(&probe_open_shared) open_shared = nullptr;
  decltype(&probe_monotonic_milliseconds) monotonic_milliseconds = nullptr;
  decltype(&probe_thread_error) thread_error = nullptr;
  decltype(&probe_host_folder) host_folder = nullptr;

 private:
  template <typename Function>
  Function Bind(const char* name) {
    const Function function = library_.FunctionNamed<Function>(name);
    EXPECT_NE(function, nullptr) << library_.error_text();
    return function;
  }

  // The pointers above lead into this library, so they may be called only while it stays loaded.
  os::DynamicLibrary library_;
};

class SharedLayer : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so no test calls a null entry point.
  void SetUp() override {
    ASSERT_TRUE(first_.bound());
    ASSERT_TRUE(second_.bound());
    ASSERT_NE(folder_.path(), "");
  }

  // Two library files give two copies of the probe's own static file, so what the modules turn out
  // to share must come from the layer beneath them.
  Probe first_{"layer_probe_first.so"};
  Probe second_{"layer_probe_second.so"};
  test_support::TemporaryFolder folder_{"lumivane-shared-layer"};
};

TEST_F(SharedLayer, AnExclusiveOpenThroughOneModuleIsRefusedThroughTheOther) {
  const std::string path = folder_.Path("image.img");
  {
    // The scope ends this write access before the exclusive open below, which could not succeed
    // beside it.
    os::File file;
    ASSERT_EQ(file.Open(path, os::kAccessWrite, os::kShareAll, os::FileDisposition::kCreateNew),
              os::kErrorSuccess);
  }
  ASSERT_EQ(first_.hold_exclusive(path.c_str()), os::kErrorSuccess);

  // Cleared first, so the violation read afterwards can only come from the second module's refused
  // open.
  os::SetThreadError(os::kErrorSuccess);
  EXPECT_EQ(second_.open_shared(path.c_str()), os::kErrorSharingViolation);
  // The refusal is this thread's last error, for the module and the program alike.
  EXPECT_EQ(second_.thread_error(), os::kErrorSharingViolation);
  EXPECT_EQ(os::ThreadError(), os::kErrorSharingViolation);
  os::File program_open;
  EXPECT_EQ(program_open.Open(path, os::kAccessRead, os::kShareAll,
                              os::FileDisposition::kOpenExisting),
            os::kErrorSharingViolation);
  // Removal is refused as well while the first module holds the file.
  EXPECT_EQ(os::RemoveFile(path), os::kErrorSharingViolation);

  // The call that was refused now succeeds. It closes its file on return, which lets the first
  // module take the file exclusively once more.
  first_.release();
  EXPECT_EQ(second_.open_shared(path.c_str()), os::kErrorSuccess);
  EXPECT_EQ(first_.hold_exclusive(path.c_str()), os::kErrorSuccess);
  first_.release();
}

TEST_F(SharedLayer, AClockOverrideOfTheProgramReachesTheModules) {
  // Declared outside the block so that the clock outlives the override that refers to it.
  os::ManualClock clock(5'000);
  {
    os::ScopedClockOverride override_clock(clock);
    EXPECT_EQ(first_.monotonic_milliseconds(), 5'000u);
    EXPECT_EQ(second_.monotonic_milliseconds(), 5'000u);
    // Moves the clock from 5000 to 5250 while the override is in place, so both modules must read
    // it afresh at each call.
    clock.Advance(250);
    EXPECT_EQ(first_.monotonic_milliseconds(), 5'250u);
    EXPECT_EQ(second_.monotonic_milliseconds(), 5'250u);
  }
  // Back on the system's clock, which has run for far longer than the manual one says.
  EXPECT_NE(first_.monotonic_milliseconds(), 5'250u);
}

TEST_F(SharedLayer, TheThreadErrorAndTheVolumeTableOfTheProgramAreTheModules) {
  os::SetThreadError(os::kErrorInvalidData);
  EXPECT_EQ(first_.thread_error(), os::kErrorInvalidData);
  EXPECT_EQ(second_.thread_error(), os::kErrorInvalidData);

  // Mapped as 'Q' and asked for as 'q' below: the drive letter's case does not matter.
  ASSERT_EQ(os::VolumeTable::Map('Q', folder_.path()), os::kErrorSuccess);
  char folder[512] = {};
  EXPECT_EQ(first_.host_folder('q', folder, sizeof folder), 1);
  // The right side is a std::string, so this compares the text and not the buffer's address.
  EXPECT_EQ(folder, folder_.path());
  // The table belongs to the whole process, so the mapping is taken out again before other tests
  // run. The second module then answers 0 and leaves the buffer untouched.
  os::VolumeTable::Unmap('Q');
  EXPECT_EQ(second_.host_folder('Q', folder, sizeof folder), 0);
}

}  // namespace
}  // namespace loadable_modules::testing

// What the coordinator's tests share: a registry folder of their own (also for the programs they
// start) holding the coordinator and the test provider, registered by lumivane-regsvr, and a
// call log of the test provider.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "build_tree_paths.h"
#include "platform/com/ptr.h"
#include "platform/vss/admin.h"
#include "tests/support/temporary_folder.h"

namespace vss_test {

inline const std::string kBin = std::string(LUMIVANE_BINARY_DIR "/bin/");
inline const std::string kLib = std::string(LUMIVANE_BINARY_DIR "/lib/");

// The test provider's registration with the coordinator.
inline constexpr VSS_ID kProviderId = com::MakeGuid("7B3E10C4-2F6A-4D8E-A1B5-93C0D2E4F611");
inline constexpr VSS_ID kProviderVersionId = com::MakeGuid("7B3E10C4-2F6A-4D8E-A1B5-93C0D2E4F612");

struct ProgramRun {
  int exit_code = -1;
  std::string output;
};

// Runs a program of build/bin to its end.
ProgramRun RunProgram(const std::string& name, const std::vector<std::string>& arguments);

class CoordinatorTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Registers the test provider with the coordinator under kProviderId.
  HRESULT RegisterTestProvider();
  // The lines the test provider logged so far.
  std::vector<std::string> ProviderCalls() const;

  test_support::TemporaryFolder folder_{"lumivane-vss"};
  com::Ptr<IVssAdmin> admin_;
};

}  // namespace vss_test

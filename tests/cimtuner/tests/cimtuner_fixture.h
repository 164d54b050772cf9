// What the Cimtuner tests share: a registry, a services folder and a CIM server home of their
// own (the programs they start inherit them), Cimtuner run to its end, and the CIM server's
// files and user.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "provider_config/tests/read_file.h"
#include "tests/support/child_process.h"
#include "tests/support/file_lines.h"
#include "tests/support/temporary_folder.h"

namespace cimtuner_e2e {

using provider_config_test::ReadFile;

inline constexpr const char* kServiceName = "LumivaneSMISAgent";
inline constexpr const char* kCimUser = "smis";
inline constexpr const char* kCimPassword = "Pool-4-volumes";

using test_support::LinesOf;
using test_support::WaitForLineInFile;

class CimtunerTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Cimtuner run with `arguments` and `input`, to its end.
  static test_support::ChildProcess::RunResult Cimtuner(const std::vector<std::string>& arguments,
                                                        const std::string& input = {});
  // The CIM server's namespace table and a user in the home folder.
  void PrepareCimServerHome();
  // wbemcli's class names of the provider's namespace at `url_base` (scheme://user:pw@host:port).
  static test_support::ChildProcess::RunResult ClassNames(const std::string& url_base,
                                                          const std::vector<std::string>& options = {});
  std::string Home(const std::string& name) const { return folder_.Path("home") + "/" + name; }

  test_support::TemporaryFolder folder_{"lumivane-cimtuner"};
};

}  // namespace cimtuner_e2e

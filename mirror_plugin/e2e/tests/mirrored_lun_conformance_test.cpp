// libiscsi's whole conformance suite against the mirrored LUN of two nodes, through node 1 with
// node 2 as the multipath tests' second path and the other way round (a row each, on a mirror
// of its own, so the two runs go side by side): no test fails but those of the deviation
// table, which are printed apart with their reasons, no row names a test that passes, and
// every test of the passes table passes for real.
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <string>
#include <vector>

#include "build_tree_paths.h"
#include "mirror_plugin/e2e/tests/mirror_clients.h"
#include "platform/storage_service/iscsi/conformance/outcomes/outcomes.h"
#include "platform/storage_service/iscsi/conformance/outcomes/whole_suite.h"
#include "tests/support/mirror_nodes/mirror_nodes.h"

namespace duplane::e2e {
namespace {

namespace conformance = storage_service::iscsi::conformance;
using test_support::MirrorNodes;

constexpr uint64_t kSizeMib = 64;

class MirroredLunConformance : public ::testing::TestWithParam<size_t> {};

TEST_P(MirroredLunConformance, TheWholeSuitePassesThroughTheNodeButForTheDeviationTable) {
  const size_t path = GetParam();
  std::string error;
  const auto deviations =
      conformance::ReadDeviations(LUMIVANE_SOURCE_DIR "/mirror_plugin/e2e/conformance_deviations.txt", &error);
  ASSERT_TRUE(deviations) << error;
  const auto passes =
      conformance::ReadDeviations(LUMIVANE_SOURCE_DIR "/mirror_plugin/e2e/conformance_passes.txt", &error);
  ASSERT_TRUE(passes) << error;
  MirrorNodes mirror(2);
  ASSERT_TRUE(mirror.Start(&error)) << error;
  ASSERT_TRUE(mirror.Create(kSizeMib, &error)) << error;
  ASSERT_TRUE(mirror.Synchronize(MirrorNodes::kAsIs, std::chrono::seconds(120), &error)) << error;
  // In step a moment before it lets clients log in: the suite's first login waits for that.
  ASSERT_TRUE(mirror.WaitServing(std::chrono::seconds(60), &error)) << error;
  const std::string output = conformance::RunWholeSuite(LunUrl(mirror, path), LunUrl(mirror, 3 - path), &error);
  ASSERT_FALSE(output.empty()) << "through node " << path << ": " << error;
  const auto outcomes = conformance::ReadOutcomes(output);
  ASSERT_FALSE(outcomes.empty()) << output;
  std::cout << "deviations through node " << path << ":\n";
  for (const conformance::Deviation& deviation : *deviations) {
    const auto found = outcomes.find(deviation.test);
    std::cout << "  " << deviation.test << ": "
              << conformance::ResultName(found == outcomes.end() ? conformance::Result::kNotRun
                                                                 : found->second.result)
              << "; " << deviation.reason << "\n";
  }
  // No reference run here: the tests counted are those this run names.
  const conformance::Totals totals = conformance::Count(outcomes, outcomes);
  std::cout << "mirrored through node " << path << ": " << totals.passed << " passed, " << totals.skipped
            << " skipped, " << totals.failed << " failed\n";
  for (const std::string& owed : conformance::Judge(outcomes, outcomes, *deviations)) {
    ADD_FAILURE() << "through node " << path << ": " << owed;
  }
  for (const std::string& missing : conformance::RequiredNotPassed(outcomes, *passes)) {
    ADD_FAILURE() << "through node " << path << ", not passed for real: " << missing;
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, MirroredLunConformance, ::testing::Values(size_t{1}, size_t{2}),
                         [](const ::testing::TestParamInfo<size_t>& path) {
                           return "ThroughNode" + std::to_string(path.param);
                         });

}  // namespace
}  // namespace duplane::e2e

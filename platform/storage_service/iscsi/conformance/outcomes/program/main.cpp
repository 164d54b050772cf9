// lumivane-conformance-compare: runs libiscsi's whole conformance suite against a reference LUN
// (tgt's) and against a mirrored LUN through its two paths, and prints both outcomes of every
// test, what differs, the deviation table, the tests it must pass that it did not, and the
// mirrored LUN's totals.
//
//   lumivane-conformance-compare --deviations FILE --passes FILE REFERENCE_URL PATH_URL
//                                SECOND_PATH_URL
//
// Exit status 0 when the mirrored LUN fails no test outside the table and passes every test of
// the passes table, 1 when it does not, 2 when a run could not be made.
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/storage_service/iscsi/conformance/outcomes/outcomes.h"
#include "platform/storage_service/iscsi/conformance/outcomes/whole_suite.h"

namespace conformance = storage_service::iscsi::conformance;

int main(int argc, char** argv) {
  if (argc != 8 || std::string_view(argv[1]) != "--deviations" || std::string_view(argv[3]) != "--passes") {
    std::fprintf(stderr, "usage: %s --deviations FILE --passes FILE REFERENCE_URL PATH_URL SECOND_PATH_URL\n",
                 argv[0]);
    return 2;
  }
  std::string error;
  const auto deviations = conformance::ReadDeviations(argv[2], &error);
  const auto passes = deviations ? conformance::ReadDeviations(argv[4], &error) : std::nullopt;
  if (!passes) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  const std::string reference_output = conformance::RunWholeSuite(argv[5], argv[5], &error);
  const std::string mirrored_output =
      reference_output.empty() ? std::string() : conformance::RunWholeSuite(argv[6], argv[7], &error);
  if (mirrored_output.empty()) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  const auto reference = conformance::ReadOutcomes(reference_output);
  const auto mirrored = conformance::ReadOutcomes(mirrored_output);
  conformance::PrintComparison(std::cout, reference, mirrored, *deviations);
  const std::vector<std::string> missing = conformance::RequiredNotPassed(mirrored, *passes);
  if (!missing.empty()) {
    std::cout << "\ntests to pass for real that did not:\n";
    for (const std::string& test : missing) std::cout << "  " << test << "\n";
  }
  return conformance::Count(mirrored, reference, *deviations).failed == 0 && missing.empty() ? 0 : 1;
}

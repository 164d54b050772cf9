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
#include <optional>
#include <string>
#include <vector>

#include "platform/os/option_reader.h"
#include "platform/storage_service/iscsi/conformance/outcomes/outcomes.h"
#include "platform/storage_service/iscsi/conformance/outcomes/whole_suite.h"

namespace conformance = storage_service::iscsi::conformance;

int main(int argc, char** argv) {
  std::string deviations_file, passes_file, reference_url, path_url, second_path_url;
  os::OptionReader reader("lumivane-conformance-compare");
  reader.Option("--deviations", os::TextValue(&deviations_file, "FILE"), "the tests the mirrored LUN fails on purpose")
      .Required();
  reader.Option("--passes", os::TextValue(&passes_file, "FILE"), "the tests it must pass for real").Required();
  reader.Operand(os::TextValue(&reference_url, "REFERENCE_URL"), "the reference LUN");
  reader.Operand(os::TextValue(&path_url, "PATH_URL"), "the mirrored LUN through its first path");
  reader.Operand(os::TextValue(&second_path_url, "SECOND_PATH_URL"), "the mirrored LUN through its second path");
  if (const std::optional<int> exit_status = reader.Read(argc, argv)) return *exit_status;
  std::string error;
  const auto deviations = conformance::ReadDeviations(deviations_file, &error);
  const auto passes = deviations ? conformance::ReadDeviations(passes_file, &error) : std::nullopt;
  if (!passes) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  const std::string reference_output = conformance::RunWholeSuite(reference_url, reference_url, &error);
  const std::string mirrored_output =
      reference_output.empty() ? std::string() : conformance::RunWholeSuite(path_url, second_path_url, &error);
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

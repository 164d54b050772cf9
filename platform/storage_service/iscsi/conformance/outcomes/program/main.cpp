// lumivane-conformance-compare: runs libiscsi's whole conformance suite against a reference LUN
// (tgt's) and against each LUN named, side by side, and prints every test's outcome on each,
// what differs, each LUN's deviation table and what it does not account for, and last the
// passed, skipped and failed tests of each run.
//
//   lumivane-conformance-compare --lun NAME PATH_URL SECOND_PATH_URL DEVIATIONS [--lun ...]
//                                [--passes NAME FILE]... REFERENCE_URL
//
// Exit status 0 when every LUN fails no test without a reason in its table, skips no test the
// reference passes, has no row for a test it passes, and passes every test of its passes table;
// 1 when one does not; 2 when the arguments are wrong or a run could not be made.
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/option_reader.h"
#include "platform/storage_service/iscsi/conformance/outcomes/outcomes.h"
#include "platform/storage_service/iscsi/conformance/outcomes/whole_suite.h"

namespace conformance = storage_service::iscsi::conformance;

int main(int argc, char** argv) {
  // Each --lun adds one entry to each of its four lists, each --passes one to each of its two.
  std::vector<std::string> names, paths, second_paths, deviation_files, pass_names, pass_files;
  std::string reference_url;
  os::OptionReader reader("lumivane-conformance-compare");
  reader
      .Option("--lun",
              {os::TextListValue(&names, "NAME"), os::TextListValue(&paths, "PATH_URL"),
               os::TextListValue(&second_paths, "SECOND_PATH_URL"),
               os::TextListValue(&deviation_files, "DEVIATIONS")},
              "a LUN: its name, two paths, deviation table")
      .Required();
  reader.Option("--passes", {os::TextListValue(&pass_names, "NAME"), os::TextListValue(&pass_files, "FILE")},
                "the tests LUN NAME must pass for real");
  reader.Operand(os::TextValue(&reference_url, "REFERENCE_URL"), "the reference LUN");
  if (const std::optional<int> exit_status = reader.Read(argc, argv)) return *exit_status;

  std::string why;
  std::vector<conformance::ComparedLun> luns;
  std::vector<std::vector<conformance::Deviation>> passes(names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    const auto deviations = conformance::ReadDeviations(deviation_files[i], &why);
    if (!deviations) {
      std::fprintf(stderr, "%s\n", why.c_str());
      return 2;
    }
    luns.push_back({names[i], {}, *deviations});
  }
  for (size_t i = 0; i < pass_names.size(); ++i) {
    size_t lun = 0;
    while (lun < names.size() && names[lun] != pass_names[i]) ++lun;
    if (lun == names.size()) return reader.Refuse("option --passes names no LUN '" + pass_names[i] + "'");
    const auto required = conformance::ReadDeviations(pass_files[i], &why);
    if (!required) {
      std::fprintf(stderr, "%s\n", why.c_str());
      return 2;
    }
    passes[lun].insert(passes[lun].end(), required->begin(), required->end());
  }

  // The runs go side by side: each LUN (and the reference) is a target of its own.
  std::vector<std::string> outputs(luns.size() + 1), errors(luns.size() + 1);
  std::vector<std::thread> runs;
  runs.emplace_back([&] { outputs[0] = conformance::RunWholeSuite(reference_url, reference_url, &errors[0]); });
  for (size_t i = 0; i < luns.size(); ++i) {
    runs.emplace_back(
        [&, i] { outputs[i + 1] = conformance::RunWholeSuite(paths[i], second_paths[i], &errors[i + 1]); });
  }
  for (std::thread& run : runs) run.join();
  for (size_t i = 0; i < outputs.size(); ++i) {
    if (outputs[i].empty()) {
      std::fprintf(stderr, "%s: %s\n", i == 0 ? "reference" : luns[i - 1].name.c_str(), errors[i].c_str());
      return 2;
    }
  }
  const auto reference = conformance::ReadOutcomes(outputs[0]);
  for (size_t i = 0; i < luns.size(); ++i) luns[i].outcomes = conformance::ReadOutcomes(outputs[i + 1]);

  bool whole = true;
  for (size_t i = 0; i < luns.size(); ++i) {
    whole = whole && conformance::Judge(luns[i].outcomes, reference, luns[i].deviations).empty();
    const std::vector<std::string> missing = conformance::RequiredNotPassed(luns[i].outcomes, passes[i]);
    if (missing.empty()) continue;
    whole = false;
    std::cout << luns[i].name << ": tests to pass for real that did not:\n";
    for (const std::string& test : missing) std::cout << "  " << test << "\n";
  }
  conformance::PrintComparison(std::cout, "tgtd", reference, luns);
  return whole ? 0 : 1;
}

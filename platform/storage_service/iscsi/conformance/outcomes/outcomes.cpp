/*
 * Turns the text output of a conformance run into outcomes keyed "suite.test" and compares runs of
 * LUNs with a reference run. ReadOutcomes parses the output and ReadDeviations loads the table of
 * accepted deviations; Judge then combines both with the reference and lists what the table does
 * not explain. PrintComparison writes the whole report, calling Judge and Count for each LUN.
 * Comparisons walk the union of test names, so a test that only one run mentions is still
 * considered.
 */
#include "platform/storage_service/iscsi/conformance/outcomes/outcomes.h"

#include <algorithm>
#include <fstream>
#include <iomanip>
#include <ostream>
#include <set>

namespace storage_service::iscsi::conformance {
namespace {

constexpr std::string_view kSuiteMark = "Suite: ";
// The leading spaces are part of the match, because ReadOutcomes tests for this mark at the very
// start of the line.
constexpr std::string_view kTestMark = "  Test: ";
constexpr std::string_view kNameEnd = " ...";
constexpr std::string_view kSkippedMark = "[SKIPPED]";
constexpr std::string_view kFailedMark = "[FAILED]";

// Returns a view into the caller's text, valid only as long as that text. A carriage return is
// dropped at the end, so files with CRLF line ends read the same.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// The text after `mark` up to the line's end, trimmed; empty when the line has no mark.
std::string MarkedText(std::string_view line, std::string_view mark) {
  const size_t at = line.find(mark);
  if (at == std::string_view::npos) return {};
  return std::string(Trimmed(line.substr(at + mark.size())));
}

// Reads one line of a test's own text (between its "Test:" line's name and its result) into
// `outcome`; true when the line holds the result, which ends the test. CUnit writes the
// result ("passed" or "FAILED") right after the test's own lines; what follows it on the same
// line belongs to the suite's clean-up, not to the test.
bool ReadTestLine(std::string_view line, TestOutcome* outcome, bool* skipped) {
  const std::string_view text = Trimmed(line);
  const bool passed = text.starts_with("passed");
  const bool failed = text.starts_with("FAILED");
  if (passed || failed) {
    // A failure outranks a skip: a test that printed [SKIPPED] and then ends in FAILED is failed.
    // A "passed" after [SKIPPED] becomes skipped, which is why the flag has to outlive the single
    // line.
    outcome->result = failed ? Result::kFailed : *skipped ? Result::kSkipped : Result::kPassed;
    return true;
  }
  if (text.find(kSkippedMark) != std::string_view::npos) {
    *skipped = true;
    // The first message wins, whether it came from a skip or a failure mark. A [FAILED] mark
    // supplies only the message; the result waits for the closing word.
    if (outcome->message.empty()) outcome->message = MarkedText(text, kSkippedMark);
  } else if (text.find(kFailedMark) != std::string_view::npos && outcome->message.empty()) {
    outcome->message = MarkedText(text, kFailedMark);
  }
  return false;
}

// The pointer leads into `deviations`, so it lasts only while that vector is unchanged. If a test
// has several rows, the first one is used; null means it has none.
const Deviation* FindDeviation(const std::vector<Deviation>& deviations, const std::string& test) {
  for (const Deviation& deviation : deviations) {
    if (deviation.test == test) return &deviation;
  }
  return nullptr;
}

// Every test either run names, in order.
std::set<std::string> AllTests(const std::map<std::string, TestOutcome>& a, const std::map<std::string, TestOutcome>& b) {
  std::set<std::string> tests;
  for (const auto& [name, outcome] : a) tests.insert(name);
  for (const auto& [name, outcome] : b) tests.insert(name);
  return tests;
}

TestOutcome OutcomeOf(const std::map<std::string, TestOutcome>& run, const std::string& test) {
  const auto found = run.find(test);
  // A test missing from the run gets a default outcome instead of an error, so callers can look up
  // names that came from another run.
  return found == run.end() ? TestOutcome{} : found->second;
}

// A test that did not run counts as a failure, so a run that stops early cannot look better than a
// complete one.
bool Fails(Result result) { return result == Result::kFailed || result == Result::kNotRun; }

}  // namespace

std::string_view ResultName(Result result) {
  switch (result) {
    case Result::kPassed: return "passed";
    case Result::kSkipped: return "skipped";
    case Result::kFailed: return "failed";
    case Result::kNotRun: return "not run";
  }
  return "not run";
}

std::map<std::string, TestOutcome> ReadOutcomes(std::string_view output) {
  std::map<std::string, TestOutcome> outcomes;
  std::string suite;
  TestOutcome* current = nullptr;
  bool skipped = false;
  while (!output.empty()) {
    // When no newline is left, `end` is npos: the line takes all the remaining text and `output`
    // becomes empty, which ends the loop after this last line.
    const size_t end = output.find('\n');
    std::string_view line = output.substr(0, end);
    output = end == std::string_view::npos ? std::string_view() : output.substr(end + 1);
    if (line.starts_with(kSuiteMark)) {
      suite = std::string(Trimmed(line.substr(kSuiteMark.size())));
      // A new suite closes a test still waiting for its result; that test keeps what was recorded
      // so far.
      current = nullptr;
      continue;
    }
    if (line.starts_with(kTestMark)) {
      const size_t name_end = line.find(kNameEnd, kTestMark.size());
      if (name_end == std::string_view::npos) continue;
      // "Suite: A" followed by "  Test: B ...passed" gives the key "A.B", and "passed" is left
      // over for ReadTestLine.
      const std::string name = suite + "." + std::string(line.substr(kTestMark.size(), name_end - kTestMark.size()));
      // The pointer stays valid while later tests are inserted, because std::map does not move its
      // elements. A name seen again is reset just below, so its last run counts.
      current = &outcomes[name];
      *current = TestOutcome{};
      skipped = false;
      // The result may stand on the same line as the name, so the rest of the line goes through
      // ReadTestLine like any other.
      line.remove_prefix(name_end + kNameEnd.size());
    }
    // Once the result is read, text is ignored until the next test line.
    if (current != nullptr && ReadTestLine(line, current, &skipped)) current = nullptr;
  }
  return outcomes;
}

std::optional<std::vector<Deviation>> ReadDeviations(const std::string& path, std::string* error) {
  std::ifstream file(path);
  if (!file) {
    *error = "cannot read the deviation table '" + path + "'";
    return std::nullopt;
  }
  std::vector<Deviation> deviations;
  std::string line;
  // Blank and comment lines are counted too, so the number in an error message matches the line in
  // the file.
  for (size_t number = 1; std::getline(file, line); ++number) {
    const std::string_view text = Trimmed(line);
    if (text.empty() || text.front() == '#') continue;
    // The first blank ends the test name: "A.B  not supported" gives test "A.B" and reason "not
    // supported". A name alone leaves the reason empty and rejects the whole table.
    const size_t space = text.find_first_of(" \t");
    const std::string_view reason = space == std::string_view::npos ? std::string_view() : Trimmed(text.substr(space));
    if (reason.empty()) {
      *error = path + ":" + std::to_string(number) + ": a deviation needs a test and a reason";
      return std::nullopt;
    }
    deviations.push_back(Deviation{std::string(text.substr(0, space)), std::string(reason)});
  }
  return deviations;
}

Totals Count(const std::map<std::string, TestOutcome>& lun, const std::map<std::string, TestOutcome>& reference) {
  Totals totals;
  // The reference only contributes names here; the results counted are those of `lun`.
  for (const std::string& test : AllTests(lun, reference)) {
    const Result result = OutcomeOf(lun, test).result;
    if (result == Result::kPassed) ++totals.passed;
    if (result == Result::kSkipped) ++totals.skipped;
    if (Fails(result)) ++totals.failed;
  }
  return totals;
}

std::vector<std::string> Judge(const std::map<std::string, TestOutcome>& lun,
                               const std::map<std::string, TestOutcome>& reference,
                               const std::vector<Deviation>& deviations) {
  std::vector<std::string> owed;
  for (const std::string& test : AllTests(lun, reference)) {
    const TestOutcome outcome = OutcomeOf(lun, test);
    // A row excuses a failure, a missing run or a skip. Without a row, a skip is still accepted
    // unless the reference passed that test. A pass with a row is reported as well, which keeps
    // outdated rows from hiding a later failure.
    const Deviation* row = FindDeviation(deviations, test);
    const std::string detail = outcome.message.empty() ? "" : " (" + outcome.message + ")";
    if (Fails(outcome.result) && row == nullptr) {
      owed.push_back(test + ": " + std::string(ResultName(outcome.result)) + " with no reason in the table" + detail);
    } else if (outcome.result == Result::kSkipped && OutcomeOf(reference, test).result == Result::kPassed &&
               row == nullptr) {
      owed.push_back(test + ": skipped where the reference passed" + detail);
    } else if (outcome.result == Result::kPassed && row != nullptr) {
      owed.push_back(test + ": passed, yet the table gives it a reason to fail: the row goes");
    }
  }
  return owed;
}

// Here the Deviation rows serve as a plain list of tests and their reasons are not used. Only a
// pass satisfies a row, so a skipped test is returned too, and the lines keep the order of
// `required`.
std::vector<std::string> RequiredNotPassed(const std::map<std::string, TestOutcome>& lun,
                                           const std::vector<Deviation>& required) {
  std::vector<std::string> missing;
  for (const Deviation& test : required) {
    const TestOutcome outcome = OutcomeOf(lun, test.test);
    if (outcome.result == Result::kPassed) continue;
    std::string line = test.test + ": " + std::string(ResultName(outcome.result));
    if (!outcome.message.empty()) line += " (" + outcome.message + ")";
    missing.push_back(line);
  }
  return missing;
}

void PrintComparison(std::ostream& out, const std::string& reference_name,
                     const std::map<std::string, TestOutcome>& reference, const std::vector<ComparedLun>& luns) {
  std::set<std::string> tests;
  for (const auto& [name, outcome] : reference) tests.insert(name);
  for (const ComparedLun& lun : luns) {
    for (const auto& [name, outcome] : lun.outcomes) tests.insert(name);
  }
  // Starts at the length of the heading "test", so the column fits its title even when all names
  // are shorter.
  size_t width = 4;
  for (const std::string& test : tests) width = std::max(width, test.size());
  // The setw width applies to the next item only and is repeated for each cell, while std::left
  // stays set on the stream. Padding never cuts text, so a name longer than its column shifts the
  // rest of the row.
  out << std::left << std::setw(int(width) + 2) << "test" << std::setw(9) << reference_name;
  for (const ComparedLun& lun : luns) out << std::setw(10) << lun.name;
  out << "\n";
  for (const std::string& test : tests) {
    out << std::setw(int(width) + 2) << test << std::setw(9) << ResultName(OutcomeOf(reference, test).result);
    for (const ComparedLun& lun : luns) out << std::setw(10) << ResultName(OutcomeOf(lun.outcomes, test).result);
    out << "\n";
  }
  for (const ComparedLun& lun : luns) {
    out << "\n" << lun.name << ": outcomes that differ from " << reference_name << "'s:\n";
    for (const std::string& test : tests) {
      const TestOutcome theirs = OutcomeOf(reference, test), ours = OutcomeOf(lun.outcomes, test);
      // Only results are compared; two failures with different messages count as the same outcome.
      if (theirs.result == ours.result) continue;
      out << "  " << test << ": " << reference_name << " " << ResultName(theirs.result) << ", " << lun.name << " "
          << ResultName(ours.result);
      if (!ours.message.empty()) out << " (" << ours.message << ")";
      out << "\n";
    }
    out << "\n" << lun.name << ": skips " << reference_name << " does not have:\n";
    for (const std::string& test : tests) {
      const TestOutcome ours = OutcomeOf(lun.outcomes, test);
      // These tests also appear among the differences above; this list shows just the skips, each
      // with the message the run gave for it.
      if (ours.result == Result::kSkipped && OutcomeOf(reference, test).result != Result::kSkipped) {
        out << "  " << test << ": " << ours.message << "\n";
      }
    }
    out << "\n" << lun.name << ": deviation table (tests it does not pass, and why):\n";
    // Walks the table rather than the tests, so each row is printed with its current result, even
    // one for a test that now passes.
    for (const Deviation& deviation : lun.deviations) {
      out << "  " << deviation.test << ": " << ResultName(OutcomeOf(lun.outcomes, deviation.test).result) << "; "
          << deviation.reason << "\n";
    }
    const std::vector<std::string> owed = Judge(lun.outcomes, reference, lun.deviations);
    if (!owed.empty()) {
      out << "\n" << lun.name << ": what the table does not account for:\n";
      for (const std::string& line : owed) out << "  " << line << "\n";
    }
  }
  out << "\n";
  const auto totals_of = [&](const std::string& name, const std::map<std::string, TestOutcome>& run) {
    // For the reference's own totals both arguments are the same map, so tests that only a LUN's
    // run names are not counted there, and the sums of the two can differ.
    const Totals totals = Count(run, reference);
    out << name << ": " << totals.passed << " passed, " << totals.skipped << " skipped, " << totals.failed
        << " failed";
  };
  totals_of(reference_name, reference);
  for (const ComparedLun& lun : luns) {
    // The lambda writes no line end, so all totals join into one line separated by semicolons.
    out << "; ";
    totals_of(lun.name, lun.outcomes);
  }
  out << "\n";
}

}  // namespace storage_service::iscsi::conformance

// The conformance tool's verbose output read test by test, the deviation table, and the totals
// of a comparison.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/storage_service/iscsi/conformance/outcomes/outcomes.h"
#include "tests/support/temporary_folder.h"

namespace storage_service::iscsi::conformance {
namespace {

// Lines as iscsi-test-cu writes them with its standard output unbuffered.
constexpr char kOutput[] =
    "Suite: CompareAndWrite\n"
    "  Test: Simple ...    [SKIPPED] COMPAREANDWRITE is not implemented.\n"
    "passed\n"
    "Suite: GetLBAStatus\n"
    "  Test: Simple ...passed\n"
    "  Test: BeyondEol ...    [FAILED] GET_LBA_STATUS successful but should have failed\n"
    "FAILED\n"
    "    1. test_get_lba_status_beyond_eol.c:38  - CU_ASSERT_EQUAL(_r,0)\n"
    "Suite: ModeSense6\n"
    "  Test: Control ...    [WARNING] BUSY_TIMEOUT_PERIOD is undefined.\n"
    "passed\n"
    "  Test: Residuals ...passed    [FAILED] PRIN command: failed with sense.\n"
    "\n"
    "Suite: NoMedia\n"
    "  Test: NoMediaSBC ...passed\n"
    "Run Summary:    Type  Total    Ran Passed Failed Inactive\n";

// The sample holds six tests: four plain passes, one skip and one failure. The skip is followed by
// "passed" in the text, so the "[SKIPPED]" line has to outweigh the result word.
TEST(ConformanceOutcomes, EachTestHasTheResultItsOwnLinesGive) {
  const auto outcomes = ReadOutcomes(kOutput);
  struct Expected {
    const char* test;
    Result result;
    const char* message;
  };
  const Expected expected[] = {
      {"CompareAndWrite.Simple", Result::kSkipped, "COMPAREANDWRITE is not implemented."},
      {"GetLBAStatus.Simple", Result::kPassed, ""},
      {"GetLBAStatus.BeyondEol", Result::kFailed, "GET_LBA_STATUS successful but should have failed"},
      {"ModeSense6.Control", Result::kPassed, ""},
      // The clean-up's text after the result belongs to no test.
      {"ModeSense6.Residuals", Result::kPassed, ""},
      {"NoMedia.NoMediaSBC", Result::kPassed, ""},
  };
  // The loop below looks up just the expected names, so this size check is what catches an extra
  // entry, such as the summary row or the numbered assertion line read as a test.
  ASSERT_EQ(outcomes.size(), std::size(expected));
  for (const Expected& e : expected) {
    const auto found = outcomes.find(e.test);
    // An assertion that ends the test here keeps the next lines from dereferencing end().
    ASSERT_NE(found, outcomes.end()) << e.test;
    EXPECT_EQ(found->second.result, e.result) << e.test;
    // ModeSense6.Control must have an empty message: its "[WARNING]" line is neither a skip nor a
    // failure. BeyondEol keeps its "[FAILED]" line and not the CU_ASSERT_EQUAL line that comes
    // after the result.
    EXPECT_EQ(found->second.message, e.message) << e.test;
  }
}

// Every failure counts as one, also one the table explains; the table must explain each, a
// skip where the reference passed is owed too, and a row whose test passes is stale.
TEST(ConformanceOutcomes, FailuresCountAndTheTableMustAccountForEachAndNoMore) {
  // The reference starts as a copy, so the two edits below are the only differences. BeyondEol
  // therefore fails in both runs, which shows that a failure the reference shares still needs a
  // reason.
  const auto lun = ReadOutcomes(kOutput);
  auto reference = lun;
  reference["Read10.Simple"] = TestOutcome{Result::kPassed, ""};  // the run ended before it
  reference["CompareAndWrite.Simple"] = TestOutcome{Result::kPassed, ""};
  const Totals totals = Count(lun, reference);
  // Counted over the tests of both runs: four passes, the skip of CompareAndWrite.Simple, and two
  // failures, BeyondEol and Read10.Simple, which is in the reference alone. The sum is 7 although
  // the LUN's own run has 6 outcomes.
  EXPECT_EQ(totals.passed, 4u);
  EXPECT_EQ(totals.skipped, 1u);
  EXPECT_EQ(totals.failed, 2u);
  // Judge's result is compared as a whole vector, so the order and wording of the texts count as
  // well as their number. The expected texts stand in the order of the test names.
  const struct {
    const char* what;
    std::vector<Deviation> table;
    std::vector<std::string> owed;
  } cases[] = {
      {"an empty table",
       {},
       {"CompareAndWrite.Simple: skipped where the reference passed (COMPAREANDWRITE is not implemented.)",
        "GetLBAStatus.BeyondEol: failed with no reason in the table (GET_LBA_STATUS successful but should have "
        "failed)",
        "Read10.Simple: not run with no reason in the table"}},
      {"rows for each, one for a test that passed",
       {{"CompareAndWrite.Simple", "r"}, {"GetLBAStatus.BeyondEol", "r"}, {"Read10.Simple", "r"},
        {"ModeSense6.Residuals", "r"}},
       {"ModeSense6.Residuals: passed, yet the table gives it a reason to fail: the row goes"}},
  };
  // In the second case three rows silence the skip, the failure and the test that never ran, which
  // leaves the row of ModeSense6.Residuals, a test that passed.
  for (const auto& c : cases) EXPECT_EQ(Judge(lun, reference, c.table), c.owed) << c.what;
  // Against itself a run owes nothing for its skips.
  EXPECT_EQ(Judge(lun, lun, {{"GetLBAStatus.BeyondEol", "r"}}), std::vector<std::string>{});

  // "mirrored" has a row for BeyondEol alone, so its skip and Read10.Simple stay owed. "image"
  // reuses the reference's outcomes, so its totals must equal the reference's: 6 passed, 0
  // skipped, 1 failed.
  std::ostringstream printed;
  PrintComparison(printed, "tgtd", reference, {{"mirrored", lun, {{"GetLBAStatus.BeyondEol", "on purpose"}}},
                                               {"image", reference, {}}});
  const std::string text = printed.str();
  // The line breaks at both ends of the text make sure that the totals of all three runs fill one
  // line of their own.
  EXPECT_NE(text.find("\ntgtd: 6 passed, 0 skipped, 1 failed; mirrored: 4 passed, 1 skipped, 2 failed; image: 6 "
                      "passed, 0 skipped, 1 failed\n"),
            std::string::npos)
      << text;
  // This and the next two checks each look into another part of the report: the differences from
  // the reference, the deviation rows with their outcomes, and what the LUN owes.
  EXPECT_NE(text.find("  Read10.Simple: tgtd passed, mirrored not run\n"), std::string::npos) << text;
  EXPECT_NE(text.find("  GetLBAStatus.BeyondEol: failed; on purpose\n"), std::string::npos) << text;
  EXPECT_NE(text.find("  Read10.Simple: not run with no reason in the table\n"), std::string::npos) << text;
}

// No reference is passed here, so Read10.Simple can be found missing only through its row in the
// required table. GetLBAStatus.Simple passed and must not appear, while a skip is named like a
// failure.
TEST(ConformanceOutcomes, ARequiredTestThatWasSkippedFailedOrNeverRunIsNamed) {
  const auto lun = ReadOutcomes(kOutput);
  const std::vector<Deviation> required{{"GetLBAStatus.Simple", "r"},
                                        {"CompareAndWrite.Simple", "r"},
                                        {"GetLBAStatus.BeyondEol", "r"},
                                        {"Read10.Simple", "r"}};
  EXPECT_EQ(RequiredNotPassed(lun, required),
            (std::vector<std::string>{
                "CompareAndWrite.Simple: skipped (COMPAREANDWRITE is not implemented.)",
                "GetLBAStatus.BeyondEol: failed (GET_LBA_STATUS successful but should have failed)",
                "Read10.Simple: not run"}));
}

TEST(ConformanceOutcomes, TheDeviationTableNeedsAReasonOnEveryLine) {
  test_support::TemporaryFolder folder("deviations");
  const struct {
    const char* text;
    bool read;
  } cases[] = {
      {"# comment\n\nProutClear.Simple  CLEAR reaches the sender too\n", true},
      {"ProutClear.Simple\n", false},
  };
  for (const auto& c : cases) {
    // Both cases write the same path. Opening the stream truncates the earlier table, and the
    // temporary stream closes at the end of its statement, so the text is on file before it is
    // read.
    const std::string path = folder.Path("table.txt");
    std::ofstream(path) << c.text;
    std::string error;
    const auto deviations = ReadDeviations(path, &error);
    ASSERT_EQ(deviations.has_value(), c.read) << c.text << error;
    if (!c.read) {
      // Line numbers in the error count from 1. The continue keeps the checks below from reaching
      // into an empty optional.
      EXPECT_EQ(error, path + ":1: a deviation needs a test and a reason");
      continue;
    }
    ASSERT_EQ(deviations->size(), 1u);
    // The name ends at the first blank and the reason starts after both spaces; the spaces inside
    // the reason stay.
    EXPECT_EQ((*deviations)[0].test, "ProutClear.Simple");
    EXPECT_EQ((*deviations)[0].reason, "CLEAR reaches the sender too");
  }
  std::string error;
  // A file that cannot be opened is an error and not an empty table, and the error has to name it.
  EXPECT_FALSE(ReadDeviations(folder.Path("missing.txt"), &error));
  EXPECT_NE(error.find("missing.txt"), std::string::npos);
}

}  // namespace
}  // namespace storage_service::iscsi::conformance

// The result codes, their texts and the error information that reaches a script, with the
// module registered into a hive of the test's own so that sources are the classes' ProgIDs.
#include <gtest/gtest.h>

#include <string>

#include "automation/core/LumivaneX.h"
#include "automation/core/errors/format_bstr.h"
#include "automation/core/errors/object_error.h"
#include "automation/core/errors/report_com_error.h"
#include "automation/core/errors/result_codes.h"
#include "platform/com/error_info.h"
#include "platform/com/ptr.h"
#include "platform/com/runtime.h"
#include "platform/com/testing/registered_hive.h"
#include "platform/com/testing/registered_module_test.h"

namespace {

using com::testing::RegisteredHive;

// What the calling thread's error information says (and takes it), or "<none>".
struct Reported {
  // Differs from an empty description, so a test can tell missing error information from
  // information with an empty text.
  std::string description = "<none>";
  std::string source;
};

Reported TakeErrorInfo() {
  Reported reported;
  com::Ptr<IErrorInfo> info;
  if (GetErrorInfo(0, info.Out()) != S_OK) return reported;
  com::Bstr description, source;
  info->GetDescription(description.Out());
  info->GetSource(source.Out());
  reported.description = description.Utf8();
  reported.source = source.Utf8();
  return reported;
}

// For the tests that check a source: ReportComError finds it through the registered ProgID. The
// tests of codes and formatting need no registration and use plain TEST.
class ErrorReportingTest : public com::testing::RegisteredModuleTest {
 protected:
  ErrorReportingTest() : RegisteredModuleTest(RegisteredHive::LibraryPath("LumivaneX.so")) {}
};

// Code -1 shows the mask at work: its low 16 bits are 0xFFFF, which gives 0x8004FFFF. Without the
// mask the high bits would spill over and the result would be 0xFFFFFFFF. Codes 0, 13 and 20 check
// the fallback text.
TEST(ResultCodesTest, EveryCodeHasItsTextAndCodesWithoutOneAreUnhandled) {
  struct Case {
    LONG code;
    HRESULT hr;
    const char* text;
  } cases[] = {
      {0, static_cast<HRESULT>(0x80040000u), "Unhandled error"},
      {1, static_cast<HRESULT>(0x80040001u), "Invalid IP adress"},
      {5, static_cast<HRESULT>(0x80040005u), "Error: "},
      {12, static_cast<HRESULT>(0x8004000Cu), "Device not found"},
      {13, static_cast<HRESULT>(0x8004000Du), "Unhandled error"},
      {15, static_cast<HRESULT>(0x8004000Fu),
       "One of the necessary rule objects (source, destination or ) has not been set."},
      {19, static_cast<HRESULT>(0x80040013u), "Snapshot not found"},
      {20, static_cast<HRESULT>(0x80040014u), "Unhandled error"},
      {-1, static_cast<HRESULT>(0x8004FFFFu), "Unhandled error"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lumivanex::ResultFromCode(c.code), c.hr) << c.code;
    // ResultCodeText returns a BSTR that the caller owns, so it is adopted here and freed with
    // each turn of the loop.
    com::Bstr text = com::Bstr::Adopt(lumivanex::ResultCodeText(c.code));
    EXPECT_EQ(text.Utf8(), c.text) << c.code;
  }
  // Ties the type library's constant to its number: 19 is 0x13.
  EXPECT_EQ(lumivanex::ResultFromCode(LUMIVANE_ERR_SNAPSHOT_NOT_FOUND), static_cast<HRESULT>(0x80040013u));
}

// Description and source are chosen independently, so the cases vary them separately: an empty and
// a null text, then a class without a ProgID and a CLSID that is not registered.
TEST_F(ErrorReportingTest, ReportComErrorTakesTheTextOrTheCodesTextAndTheClassProgId) {
  struct Case {
    const char* what;
    const char* text;  // null: a null BSTR
    LONG code;
    CLSID clsid;
    HRESULT hr;
    const char* description;
    const char* source;
  } cases[] = {
      {"an empty text takes the code's", "", 13, CLSID_Target, static_cast<HRESULT>(0x8004000Du), "Unhandled error",
       "LumivaneX.Target.1"},
      {"a null text too", nullptr, 9, CLSID_Device, static_cast<HRESULT>(0x80040009u), "Connection lost",
       "LumivaneX.Device.1"},
      {"a text is used unchanged", "not the code's text", 5, CLSID_LumivaneX, static_cast<HRESULT>(0x80040005u),
       "not the code's text", "LumivaneX.LumivaneX.1"},
      {"a class without a ProgID gives no source", "x", 0, CLSID_PerformanceRecord, static_cast<HRESULT>(0x80040000u),
       "x", ""},
      {"an unregistered class neither", "y", 19, GUID_NULL, static_cast<HRESULT>(0x80040013u), "y", ""},
  };
  for (const Case& c : cases) {
    // Made anew for each case and not freed here, because ReportComError frees it. An empty text
    // is an allocated BSTR of length 0, unlike the null one.
    BSTR text = c.text ? com::AllocBstr(std::string_view(c.text)) : nullptr;
    EXPECT_EQ(lumivanex::ReportComError(text, c.code, c.clsid, GUID_NULL), c.hr) << c.what;
    // Taking the information within the loop keeps one case's report from being read as the next
    // one's.
    const Reported reported = TakeErrorInfo();
    EXPECT_EQ(reported.description, c.description) << c.what;
    EXPECT_EQ(reported.source, c.source) << c.what;
  }
}

// ObjectError's constructor and destructor are protected, so the test needs a derived class. Its
// CLSID decides the source expected below.
class Reporter : public lumivanex::ObjectError {
 public:
  Reporter() : ObjectError(CLSID_Snapshot) {}
};

// One object goes through the whole sequence, so the order of the steps matters: what is left in
// its text shows up in the next report unless it is cleared or replaced.
TEST_F(ErrorReportingTest, ObjectErrorsBeginWithTheCodesTextAndKeepTheOldTextUntilCleared) {
  Reporter object;
  // A getter that does not clear, on a fresh object whose record is missing, twice.
  EXPECT_EQ(object.RecordMissing(), static_cast<HRESULT>(0x8004000Cu));
  // The text of a fresh object is null, so nothing follows the line feed.
  EXPECT_EQ(TakeErrorInfo().description, "Device not found\n");
  EXPECT_EQ(object.RecordMissing(), static_cast<HRESULT>(0x8004000Cu));
  // The second report puts "Device not found" and a line feed before the complete text of the
  // first.
  EXPECT_EQ(TakeErrorInfo().description, "Device not found\nDevice not found\n");
  EXPECT_EQ(object.error_code(), 12);

  object.ClearObjectError();
  EXPECT_EQ(object.error_code(), 0);
  EXPECT_EQ(object.ConnectionLost(), static_cast<HRESULT>(0x80040005u));
  const Reported lost = TakeErrorInfo();
  // The text of code 5 ends in a blank, which stays before the line feed.
  EXPECT_EQ(lost.description, "Error: \nConnection lost");
  EXPECT_EQ(lost.source, "LumivaneX.Snapshot.1");
  // The object still has its text, since ReportComError freed only a copy.
  EXPECT_EQ(object.error_text().Utf8(), "Error: \nConnection lost");

  object.ClearObjectError();
  object.SetErrorText("404 Not found. no such device");
  EXPECT_EQ(object.ReportObjectError(LUMIVANE_ERR_ERROR), static_cast<HRESULT>(0x80040005u));
  EXPECT_EQ(TakeErrorInfo().description, "Error: \n404 Not found. no such device");

  // The recipes that only set the detail install no error information.
  object.ClearObjectError();
  // The HRESULT passed in comes back unchanged, without the 0x80040000 form of the library's
  // codes.
  EXPECT_EQ(object.CreationFailed(E_OUTOFMEMORY, "CSnapshots"), E_OUTOFMEMORY);
  EXPECT_EQ(object.error_text().Utf8(), "Error creation Object CSnapshots");
  EXPECT_EQ(object.QueryFailed(E_NOINTERFACE, "ISnapshots"), E_NOINTERFACE);
  EXPECT_EQ(object.error_text().Utf8(), "Error query Interface ISnapshots");
  EXPECT_EQ(object.NullPointerPassed(), E_POINTER);
  EXPECT_EQ(object.error_text().Utf8(), "% Null pointer passed");
  EXPECT_EQ(TakeErrorInfo().description, "<none>");
  // A detail is text, never a format.
  EXPECT_EQ(object.ReportException("%s%n disk gone"), static_cast<HRESULT>(0x80040005u));
  // No clear is needed before this report, because ReportException replaces the null-pointer text
  // with its own detail.
  EXPECT_EQ(TakeErrorInfo().description, "Error: \n%s%n disk gone");
}

// Covers a short text, a plain cut, a cut that meets a surrogate pair, and an empty text.
TEST(FormatBstrTest, FormatsAndCutsAfter511CharactersNeverInsideAPair) {
  com::Bstr short_text = com::Bstr::Adopt(lumivanex::FormatBSTR("Error creation Object %s", "CDevices"));
  EXPECT_EQ(short_text.Utf8(), "Error creation Object CDevices");
  const std::string long_name(700, 'a');
  com::Bstr cut = com::Bstr::Adopt(lumivanex::FormatBSTR("%s", long_name.c_str()));
  EXPECT_EQ(cut.Length(), 511u);
  // U+1F4BE takes two UTF-16 units; one that would end at unit 512 goes whole.
  const std::string pair_at_the_end = std::string(510, 'b').append("\xF0\x9F\x92\xBE");
  // The text has 510 + 2 = 512 units, one over the limit. Unit 511 is the first half of the pair,
  // so the cut moves back to 510.
  com::Bstr no_half = com::Bstr::Adopt(lumivanex::FormatBSTR("%s", pair_at_the_end.c_str()));
  EXPECT_EQ(no_half.Length(), 510u);
  com::Bstr empty = com::Bstr::Adopt(lumivanex::FormatBSTR("%s", ""));
  EXPECT_EQ(empty.Length(), 0u);
}

}  // namespace

// BSTR, VARIANT, SAFEARRAY, DATE and GUID values.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "platform/com/bstr.h"
#include "platform/com/date.h"
#include "platform/com/guid.h"
#include "platform/com/safearray.h"
#include "platform/com/variant.h"

namespace {

// A BSTR stores its length in bytes ahead of the text, so a NUL inside it does not end it.
// SysStringLen halves that count, dropping a remainder: the three bytes of "abc" give a length of
// 1 but a byte length of 3.
TEST(BstrTest, LengthsEmbeddedNulsAndNull) {
  const char16_t with_nul[] = {u'a', 0, u'b'};
  struct Case {
    const char* what;
    BSTR text;
    UINT length;
    UINT bytes;
  } cases[] = {
      {"null text", SysAllocString(nullptr), 0, 0},
      {"empty text", SysAllocString(u""), 0, 0},
      {"plain", SysAllocString(u"Target"), 6, 12},
      {"embedded NUL", SysAllocStringLen(with_nul, 3), 3, 6},
      {"zero-filled", SysAllocStringLen(nullptr, 4), 4, 8},
      {"odd byte length", SysAllocStringByteLen("abc", 3), 1, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SysStringLen(c.text), c.length) << c.what;
    EXPECT_EQ(SysStringByteLen(c.text), c.bytes) << c.what;
    // Null text has no buffer to look into. The index counts bytes, hence the cast: "Target" is
    // checked at byte 12, the odd-length string at byte 3.
    if (c.text) {
      EXPECT_EQ(reinterpret_cast<const char*>(c.text)[c.bytes], 0) << c.what << ": terminated";
    }
    SysFreeString(c.text);
  }
  BSTR kept = SysAllocStringLen(with_nul, 3);
  // The explicit 3 matters: a view built from the bare array pointer would stop at the embedded
  // NUL and compare one character.
  EXPECT_EQ(com::View(kept), std::u16string_view(with_nul, 3));
  EXPECT_EQ(com::View(nullptr), u"");
  // The call frees the old string and stores the new pointer in `kept`, so the single
  // SysFreeString below is enough.
  ASSERT_TRUE(SysReAllocString(&kept, u"new"));
  EXPECT_EQ(com::View(kept), u"new");
  SysFreeString(kept);
  SysFreeString(nullptr);
}

TEST(BstrTest, Utf8RoundTripAndOwnership) {
  // The literal is split before the "e" because e is a hexadecimal digit and would otherwise be
  // read as part of the \x9F escape.
  const std::string text = "Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x98\x80";
  com::Bstr b(text);
  // G, r, ü, ß, e and the space take one UTF-16 unit each, and the emoji takes two: 6 + 2 = 8.
  EXPECT_EQ(b.Length(), 8u);  // the emoji is a surrogate pair
  EXPECT_EQ(b.Utf8(), text);
  com::Bstr copy = b;
  // Equal text at different addresses shows that copying duplicates the string and does not share
  // the pointer.
  EXPECT_NE(copy.get(), b.get());
  EXPECT_EQ(copy.view(), b.view());
  // A byte that cannot start a UTF-8 sequence becomes the replacement character; the conversion
  // does not fail.
  EXPECT_EQ(com::Bstr("\xFF").view(), u"\xFFFD");
}

TEST(VariantTest, ClearAndCopyOwnWhatTheyHold) {
  com::Variant text = com::Variant::Text("abc");
  com::Variant copy = text;
  EXPECT_NE(copy->bstrVal, text->bstrVal);
  EXPECT_EQ(com::View(copy->bstrVal), u"abc");

  // A by-reference variant points at storage it does not own. VariantCopy duplicates the pointer,
  // while VariantCopyInd follows it and yields a plain VT_I4 holding 42.
  LONG number = 42;
  VARIANT byref;
  VariantInit(&byref);
  byref.vt = VT_BYREF | VT_I4;
  byref.plVal = &number;
  com::Variant shallow, deep;
  ASSERT_EQ(VariantCopy(shallow.get(), &byref), S_OK);
  EXPECT_EQ(shallow->plVal, &number);
  ASSERT_EQ(VariantCopyInd(deep.get(), &byref), S_OK);
  EXPECT_EQ(deep->vt, VT_I4);
  EXPECT_EQ(deep->lVal, 42);
  EXPECT_EQ(VariantClear(&byref), S_OK);  // owns nothing
  EXPECT_EQ(number, 42);

  VARIANT bad;
  VariantInit(&bad);
  bad.vt = 0x0FFF;
  EXPECT_EQ(VariantClear(&bad), DISP_E_BADVARTYPE);
}

// One row of the conversion table. A row with a failing `hr` leaves `number` and `text`
// uncompared; otherwise a non-null `text` selects the string comparison and a null one the numeric
// comparison.
struct Conversion {
  const char* what;
  com::Variant from;
  VARTYPE to;
  HRESULT hr;
  double number;     // the expected value for numeric targets
  const char* text;  // the expected value for BSTR targets
};

TEST(VariantTest, ChangeTypeTable) {
  const Conversion cases[] = {
      {"I2 to I4", com::Variant::Int16(-7), VT_I4, S_OK, -7, nullptr},
      {"I4 to I2 overflow", com::Variant::Int32(40000), VT_I2, DISP_E_OVERFLOW, 0, nullptr},
      {"negative to UI4", com::Variant::Int32(-1), VT_UI4, DISP_E_OVERFLOW, 0, nullptr},
      {"UI8 max to I8", com::Variant::UInt64(UINT64_MAX), VT_I8, DISP_E_OVERFLOW, 0, nullptr},
      {"R8 rounds half to even", com::Variant::Double(2.5), VT_I4, S_OK, 2, nullptr},
      {"R8 rounds 3.5 up", com::Variant::Double(3.5), VT_I4, S_OK, 4, nullptr},
      {"text to I4", com::Variant::Text(" 123 "), VT_I4, S_OK, 123, nullptr},
      {"text fraction to I4", com::Variant::Text("1.6"), VT_I4, S_OK, 2, nullptr},
      {"not a number", com::Variant::Text("12a"), VT_I4, DISP_E_TYPEMISMATCH, 0, nullptr},
      {"empty text to I4", com::Variant::Text(""), VT_I4, DISP_E_TYPEMISMATCH, 0, nullptr},
      {"text too big for I4", com::Variant::Text("3000000000"), VT_I4, DISP_E_OVERFLOW, 0, nullptr},
      {"text to UI8", com::Variant::Text("18446744073709551615"), VT_UI8, S_OK, 18446744073709551615.0, nullptr},
      {"empty to I4", com::Variant(), VT_I4, S_OK, 0, nullptr},
      {"true to I4", com::Variant::Bool(true), VT_I4, S_OK, -1, nullptr},
      {"I4 to BOOL", com::Variant::Int32(5), VT_BOOL, S_OK, VARIANT_TRUE, nullptr},
      {"text True to BOOL", com::Variant::Text("true"), VT_BOOL, S_OK, VARIANT_TRUE, nullptr},
      {"text 0 to BOOL", com::Variant::Text("0"), VT_BOOL, S_OK, VARIANT_FALSE, nullptr},
      {"text maybe to BOOL", com::Variant::Text("maybe"), VT_BOOL, DISP_E_TYPEMISMATCH, 0, nullptr},
      {"I8 to text", com::Variant::Int64(-9000000000LL), VT_BSTR, S_OK, 0, "-9000000000"},
      {"R8 to text", com::Variant::Double(0.1), VT_BSTR, S_OK, 0, "0.1"},
      {"BOOL to text", com::Variant::Bool(true), VT_BSTR, S_OK, 0, "-1"},
      {"empty to text", com::Variant(), VT_BSTR, S_OK, 0, ""},
      {"DATE to text", com::Variant::Date(45000.75), VT_BSTR, S_OK, 0, "3/15/2023 6:00:00 PM"},
      {"text to DATE", com::Variant::Text("2023-03-15 18:00"), VT_DATE, S_OK, 45000.75, nullptr},
      {"bad date text", com::Variant::Text("32/1/2020"), VT_DATE, DISP_E_TYPEMISMATCH, 0, nullptr},
      {"I4 to DATE", com::Variant::Int32(2), VT_DATE, S_OK, 2, nullptr},
      {"DATE out of range", com::Variant::Double(3e6), VT_DATE, DISP_E_OVERFLOW, 0, nullptr},
      {"text to DISPATCH", com::Variant::Text("x"), VT_DISPATCH, DISP_E_TYPEMISMATCH, 0, nullptr},
      {"to an unknown type", com::Variant::Int32(1), 0x0FFF, DISP_E_BADVARTYPE, 0, nullptr},
  };
  // Each row converts into a fresh variant, which starts as VT_EMPTY; that is how a failed
  // conversion can be seen to have left the target alone.
  for (const Conversion& c : cases) {
    com::Variant out;
    EXPECT_EQ(VariantChangeType(out.get(), c.from.get(), 0, c.to), c.hr) << c.what;
    if (FAILED(c.hr)) {
      EXPECT_EQ(out->vt, VT_EMPTY) << c.what << ": unchanged";
      continue;
    }
    // This has to be fatal for the test: the checks below read the union member that belongs to
    // `c.to`, which means nothing under another type.
    ASSERT_EQ(out->vt, c.to) << c.what;
    if (c.text) {
      EXPECT_EQ(com::ToUtf8(out->bstrVal), c.text) << c.what;
      continue;
    }
    // Widening the result to VT_R8 lets one column serve all numeric targets. VARIANT_TRUE arrives
    // as -1, a DATE as its day count. The largest UI8 value has no exact double, so both sides
    // round to 2^64.
    com::Variant as_double;
    ASSERT_EQ(VariantChangeType(as_double.get(), out.get(), 0, VT_R8), S_OK) << c.what;
    EXPECT_DOUBLE_EQ(as_double->dblVal, c.number) << c.what;
  }
  // Source and target are the same variant here, so the text has to be read before the result
  // replaces it.
  com::Variant in_place = com::Variant::Text("77");
  ASSERT_EQ(VariantChangeType(in_place.get(), in_place.get(), 0, VT_I2), S_OK);
  EXPECT_EQ(in_place->iVal, 77);
  com::Variant alpha;
  // Without VARIANT_ALPHABOOL a BOOL becomes a number, as the "-1" row above shows; with it the
  // word is written.
  ASSERT_EQ(VariantChangeType(alpha.get(), com::Variant::Bool(false).get(), VARIANT_ALPHABOOL, VT_BSTR), S_OK);
  EXPECT_EQ(com::View(alpha->bstrVal), u"False");
}

TEST(SafeArrayTest, VectorsOfBstr) {
  // The arguments are the lower bound and the element count, so the valid indexes are 1, 2 and 3.
  SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 1, 3);
  ASSERT_NE(array, nullptr);
  LONG lower = 0, upper = 0;
  VARTYPE vt = VT_EMPTY;
  EXPECT_EQ(SafeArrayGetLBound(array, 1, &lower), S_OK);
  EXPECT_EQ(SafeArrayGetUBound(array, 1, &upper), S_OK);
  EXPECT_EQ(SafeArrayGetVartype(array, &vt), S_OK);
  EXPECT_EQ(lower, 1);
  EXPECT_EQ(upper, 3);
  EXPECT_EQ(vt, VT_BSTR);
  EXPECT_EQ(SafeArrayGetDim(array), 1u);
  // Dimensions are numbered from 1, and a vector has just the one.
  EXPECT_EQ(SafeArrayGetLBound(array, 2, &lower), DISP_E_BADINDEX);

  com::Bstr value("first");
  // Index 2 is left out on purpose, to be read back below as an unset element; 0 and 4 lie just
  // outside the bounds.
  struct Case {
    LONG index;
    HRESULT hr;
  } puts[] = {{1, S_OK}, {3, S_OK}, {0, DISP_E_BADINDEX}, {4, DISP_E_BADINDEX}};
  // For a BSTR array the element argument is the BSTR itself, not a pointer to it.
  // SafeArrayGetElement below does take the address of one. The cast is there because the index
  // parameter is not const.
  for (const Case& c : puts) EXPECT_EQ(SafeArrayPutElement(array, const_cast<LONG*>(&c.index), value.get()), c.hr) << c.index;
  LONG at = 1;
  BSTR got = nullptr;
  ASSERT_EQ(SafeArrayGetElement(array, &at, &got), S_OK);
  EXPECT_NE(got, value.get());  // a copy of its own
  EXPECT_EQ(com::View(got), u"first");
  SysFreeString(got);
  at = 2;
  ASSERT_EQ(SafeArrayGetElement(array, &at, &got), S_OK);
  EXPECT_EQ(got, nullptr);  // never set

  SAFEARRAY* copy = nullptr;
  ASSERT_EQ(SafeArrayCopy(array, &copy), S_OK);
  at = 3;
  ASSERT_EQ(SafeArrayGetElement(copy, &at, &got), S_OK);
  EXPECT_EQ(com::View(got), u"first");
  SysFreeString(got);

  // Accessing the data locks the array, and a locked array refuses to be destroyed. Once the lock
  // is given back the count is zero, so one more unlock is an error and the destroy goes through.
  void* data = nullptr;
  ASSERT_EQ(SafeArrayAccessData(array, &data), S_OK);
  EXPECT_EQ(SafeArrayDestroy(array), DISP_E_ARRAYISLOCKED);
  ASSERT_EQ(SafeArrayUnaccessData(array), S_OK);
  EXPECT_EQ(SafeArrayUnlock(array), E_UNEXPECTED);
  EXPECT_EQ(SafeArrayDestroy(array), S_OK);

  com::Variant holder;
  holder->vt = VT_ARRAY | VT_BSTR;
  holder->parray = copy;  // the variant frees the array with its strings
  com::Variant deep = holder;
  EXPECT_NE(deep->parray, copy);
  // A two-dimensional array needs two bounds, and none are given.
  EXPECT_EQ(SafeArrayCreate(VT_BSTR, 2, nullptr), nullptr);
  EXPECT_EQ(SafeArrayCreateVector(0x0FFF, 0, 1), nullptr);
}

// A DATE counts days from 30 December 1899, with the time of day in the fraction. The fraction
// runs forward even for negative dates: -1.25 is day -1, 29 December, plus a quarter of a day,
// 6:00.
TEST(DateTest, ConversionTable) {
  struct Case {
    DATE date;
    os::CalendarTime time;  // year, month, day_of_week, day, hour, minute, second, ms
  } cases[] = {
      {0.0, {1899, 12, 6, 30, 0, 0, 0, 0}},
      {1.0, {1899, 12, 0, 31, 0, 0, 0, 0}},
      {2.5, {1900, 1, 1, 1, 12, 0, 0, 0}},
      {-1.0, {1899, 12, 5, 29, 0, 0, 0, 0}},
      {-1.25, {1899, 12, 5, 29, 6, 0, 0, 0}},
      {36526.0, {2000, 1, 6, 1, 0, 0, 0, 0}},
      {45000.75, {2023, 3, 3, 15, 18, 0, 0, 0}},
      {2958465.0, {9999, 12, 5, 31, 0, 0, 0, 0}},
      {-657434.0, {100, 1, 5, 1, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const auto time = com::CalendarFromDate(c.date);
    ASSERT_TRUE(time) << c.date;
    EXPECT_EQ(*time, c.time) << c.date;
    const auto back = com::DateFromCalendar(c.time);
    ASSERT_TRUE(back) << c.date;
    EXPECT_DOUBLE_EQ(*back, c.date);
  }
  // Just before midnight rounds into the next day; out of range and invalid fields fail.
  EXPECT_EQ(com::CalendarFromDate(1.0 - 1e-10)->day, 31);
  // The limits are the table's last two rows: 2958465 is 31 December 9999 and -657434 is 1 January
  // 100, so these are one day beyond each.
  EXPECT_FALSE(com::CalendarFromDate(2958466.0));
  EXPECT_FALSE(com::CalendarFromDate(-657435.0));
  EXPECT_FALSE(com::CalendarFromDate(std::nan("")));
  // 2023 is no leap year and hours end at 23. The 2024 date passes with day_of_week 0 although it
  // was a Thursday, so that field is not checked on input.
  EXPECT_FALSE(com::DateFromCalendar({2023, 2, 0, 29, 0, 0, 0, 0}));
  EXPECT_FALSE(com::DateFromCalendar({2023, 1, 0, 1, 24, 0, 0, 0}));
  EXPECT_TRUE(com::DateFromCalendar({2024, 2, 0, 29, 0, 0, 0, 0}));
  // Day zero prints the time alone, and a whole day prints the date alone.
  EXPECT_EQ(com::DateText(0.5), "12:00:00 PM");
  EXPECT_EQ(com::DateText(1.0), "12/31/1899");
  EXPECT_DOUBLE_EQ(*com::ParseDateText("12/31/1899 12:00 AM"), 1.0);
}

TEST(GuidTest, TextForms) {
  constexpr GUID guid = com::MakeGuid("{2DE41C61-CD75-43A7-9B87-AD38E3E46FEF}");
  EXPECT_EQ(guid.Data1, 0x2DE41C61u);
  EXPECT_EQ(guid.Data4[7], 0xEF);
  EXPECT_EQ(com::GuidText(guid), "{2DE41C61-CD75-43A7-9B87-AD38E3E46FEF}");
  EXPECT_EQ(com::ParseGuid("2de41c61-cd75-43a7-9b87-ad38e3e46fef"), guid);
  // The text is 38 characters, braces included, plus the terminator. A buffer of 38 is refused
  // with 0 and left as it was, since the parse below still reads the earlier text from it.
  OLECHAR text[39];
  EXPECT_EQ(StringFromGUID2(guid, text, 39), 39);
  EXPECT_EQ(std::u16string_view(text), u"{2DE41C61-CD75-43A7-9B87-AD38E3E46FEF}");
  EXPECT_EQ(StringFromGUID2(guid, text, 38), 0);
  IID parsed;
  EXPECT_EQ(IIDFromString(text, &parsed), S_OK);
  EXPECT_EQ(parsed, guid);
  // IIDFromString insists on braces, which ParseGuid above does without. The third text has the
  // right length but a dash in the wrong place.
  for (const char16_t* bad : {u"2DE41C61-CD75-43A7-9B87-AD38E3E46FEF", u"{2DE41C61-CD75-43A7-9B87-AD38E3E46FEG}",
                              u"{2DE41C61-CD75-43A7-9B87AD38E3E46FEF-}", u""}) {
    EXPECT_EQ(IIDFromString(bad, &parsed), CO_E_CLASSSTRING);
  }
}

TEST(GuidTest, CoCreateGuidGivesRandomVersion4Guids) {
  EXPECT_EQ(CoCreateGuid(nullptr), E_INVALIDARG);
  // "{XXXXXXXX-XXXX-4XXX-VXXX-XXXXXXXXXXXX}": the version digit at 15, the variant digit V at 20.
  constexpr int kCount = 1000;
  std::set<std::string> distinct;
  // One set per position of the 38-character text, collecting the characters that appear there.
  std::set<char> seen[38];
  for (int i = 0; i < kCount; ++i) {
    GUID guid;
    ASSERT_EQ(CoCreateGuid(&guid), S_OK);
    const std::string text = com::GuidText(guid);
    distinct.insert(text);
    for (std::size_t at = 0; at < text.size(); ++at) seen[at].insert(text[at]);
  }
  EXPECT_EQ(distinct.size(), static_cast<std::size_t>(kCount));
  for (std::size_t at : {0u, 9u, 14u, 19u, 24u, 37u}) EXPECT_EQ(seen[at].size(), 1u) << at;  // braces and dashes
  EXPECT_EQ(seen[15], std::set<char>{'4'});
  // The top two bits of this digit are fixed at binary 10, which leaves 8, 9, A and B.
  EXPECT_EQ(seen[20], (std::set<char>{'8', '9', 'A', 'B'}));
  // Every other digit is random: in a thousand GUIDs it takes all sixteen values.
  for (std::size_t at = 1; at < 37; ++at) {
    // These positions were checked above. The chance that a given random digit misses a given
    // value a thousand times is (15/16)^1000, about 1 in 10^28, so this does not fail by bad luck.
    if (at == 9 || at == 14 || at == 15 || at == 19 || at == 20 || at == 24) continue;
    EXPECT_EQ(seen[at].size(), 16u) << "digit " << at;
  }
}

}  // namespace

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "condition_support.h"
#include "foundation/values/wwt_ip_address.h"
#include "foundation/values/wwt_scsi_address.h"
#include "foundation/values/ziz_boolean.h"
#include "foundation/values/ziz_nothing.h"
#include "foundation/values/ziz_numeric.h"
#include "foundation/values/ziz_physical_device.h"
#include "foundation/values/ziz_port_number.h"
#include "foundation/values/ziz_text.h"

namespace {

using values_testing::AnyContext;
using values_testing::ConstantCondition;
using values_testing::Make;
using F = WizardConditionFunction;

struct ConditionCase {
  const char* label;
  std::shared_ptr<ZIZType> value;
  F function;
  std::vector<std::string> parameters;
  bool result;
};

TEST(TypedValueConditions, EachTypeTestsTheFunctionsItKnows) {
  const auto text = [](const char* t) { return Make<ZIZText>(t, false); };
  const auto number = [](int64_t v) { return Make<ZIZNumeric>(v); };
  const ConditionCase cases[] = {
      {"text equal ignoring case", text("server01"), F::kEqual, {"SERVER01"}, true},
      {"text prefix with star", text("server01"), F::kEqual, {"server*"}, true},
      {"text suffix with star", text("server01"), F::kEqual, {"*01"}, true},
      {"text containment counts case", text("server01"), F::kEqual, {"SERVER*"}, false},
      {"text stars anywhere", text("server01"), F::kEqual, {"*rv*r0*"}, false},
      {"text not containing", text("server01"), F::kNotEqual, {"*xyz"}, true},
      {"text not equal", text("server01"), F::kNotEqual, {"server01"}, false},
      {"text more as numbers", text("10"), F::kMore, {"5"}, true},
      {"text more, non-numeric is 0", text("abc"), F::kMore, {"0"}, false},
      {"text less as numbers", text("10"), F::kLess, {"9"}, false},
      {"text empty", text(""), F::kEmpty, {}, true},
      {"text not empty", text("x"), F::kNotEmpty, {}, true},
      {"text between is never true", text("5"), F::kBetween, {"1", "9"}, false},
      {"text without function", text("x"), F::kNone, {"x"}, false},
      {"text contain is an object test", text("x"), F::kContain, {"x"}, false},
      {"text equal without parameter", text(""), F::kEqual, {}, true},
      {"number equal", number(-3), F::kEqual, {"-3"}, true},
      {"number not equal", number(4), F::kNotEqual, {"5"}, true},
      {"number more", number(4), F::kMore, {"3"}, true},
      {"number less", number(4), F::kLess, {"3"}, false},
      {"number more and equal is not tested", number(4), F::kMoreAndEqual, {"4"}, false},
      {"number empty is not tested", number(0), F::kEmpty, {}, false},
      {"number without parameter compares with 0", number(0), F::kEqual, {}, true},
      {"number beyond 32 bits", number(5000000000), F::kMore, {"5000000000"}, true},
      {"port equal", Make<ZIZPortNumber>(3261), F::kEqual, {"3261"}, true},
      {"boolean equal", Make<ZIZBoolean>(true), F::kEqual, {"yes"}, true},
      {"boolean not equal", Make<ZIZBoolean>(true), F::kNotEqual, {"no"}, true},
      {"boolean without parameter", Make<ZIZBoolean>(false), F::kEqual, {}, false},
      {"boolean not equal without parameter", Make<ZIZBoolean>(false), F::kNotEqual, {}, true},
      {"boolean more is not tested", Make<ZIZBoolean>(true), F::kMore, {"no"}, false},
      {"three-state", Make<ZIZThreeStateBoolean>(), F::kEqual, {"no"}, true},
      {"address never", Make<WWTIPAddress>(1, 2, 3, 4), F::kEqual, {"1.2.3.4"}, false},
      {"SCSI address never", Make<WWTSCSIAddress>(), F::kEmpty, {}, false},
      {"device never", Make<ZIZPhysicalDevice>("", "", "", "", false, ""), F::kEmpty, {}, false},
      {"nothing never", Make<ZIZNothing>(), F::kEmpty, {}, false},
  };
  for (const ConditionCase& c : cases) {
    const ConstantCondition condition(c.function, c.parameters);
    EXPECT_EQ(c.value->CheckCondition(condition, AnyContext()), c.result) << c.label;
  }
}

TEST(TypedValueConditions, ObjectTestsAreNeverTrueOfASingleValue) {
  const std::shared_ptr<ZIZType> values[] = {
      Make<ZIZText>("a", true), Make<ZIZNumeric>(int64_t{1}), Make<ZIZBoolean>(true),
      Make<ZIZPortNumber>(1)};
  for (F function : {F::kBetween, F::kIsAtLeastOneObjectNotEqual, F::kIsAtLeastOneObjectEqual,
                     F::kIsESXGuestMachine, F::kIsAllObjectsEqual, F::kContain,
                     F::kContainNoCase, F::kNotContain}) {
    const ConstantCondition condition(function, {"a"});
    for (const auto& value : values) {
      EXPECT_FALSE(value->CheckCondition(condition, AnyContext()))
          << static_cast<int>(function) << " on " << value->GetValueText();
    }
  }
}

}  // namespace

// Device states as a description declares them: which states and conditions are kept, which
// conditions hold for a device, the type texts, and the plug-in's state functions.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "console/plugins/loader/plugin.h"
#include "console/plugins/states/device_states.h"
#include "console/plugins/testing/fake_device.h"
#include "console/plugins/testing/loaded.h"
#include "console/wizards/expressions/wizard_expression_items.h"
#include "foundation/xml/document.h"
#include "foundation/xml/element.h"

namespace {

using plugins_testing::FakeDevice;

// Wraps bare conditions in a state whose name, device type and other attributes are filled in, so
// that a test using it varies only the conditions. The text is pasted in unescaped and must
// therefore be well-formed XML.
DeviceStateSpecification StateOf(const std::string& conditions) {
  return plugins_testing::Loaded<DeviceStateSpecification>(
      "<state name='s' deviceType='Disk' type='error' icon='I' description='IDS_S'><conditions>" +
      conditions + "</conditions></state>");
}

// A plug-in whose one state function holds when param1 is "yes".
class StateFunctions : public IPlugin {
 public:
  int Initialize(IConsole*) override { return 0; }
  void Uninitialize() override {}
  int GetInfo(IPluginInfoRegistrator*) override { return 0; }
  void SetLanguage(const std::string&) override {}
  // The fourth text argument is ignored and the comparison is exact, so "Yes" would not hold. The
  // return value is 0 even when the function does not hold; the answer travels in `holds`.
  int EvaluateStateFunction(const IParameters*, const std::string& name, const std::string& param1,
                            const std::string&, bool& holds) override {
    holds = name == "IsReady" && param1 == "yes";
    return 0;
  }
};

// Each row is loaded as a state of its own and matched against a device of its own, so no row
// depends on another.
TEST(DeviceStates, ConditionsHoldAsTheirFunctionSays) {
  // Has to run before the rows, since names and params such as [^which^] are resolved through
  // these items.
  InstallWizardExpressionItems();  // the device parameter references
  // `matches` is the expected result of Matches only. Validity is asserted separately, so false
  // means a state that loaded but does not hold.
  struct Case {
    const char* conditions;
    std::map<std::string, std::string> device;
    bool matches;
  };
  // Equal ignores case ("ok" holds for "OK"), whereas Contain does not ("B" is not found in "abc")
  // unless it is ContainNoCase. An absent param1 is contained in any text. More and Between load
  // as valid conditions yet do not hold, even for 5 against 1 or 1 to 9. In the [^which^] row the
  // name becomes "mode", whose value "x" is then compared.
  const Case cases[] = {
      {"<deviceProperty name='st' function='Equal' param1='ok'/>", {{"st", "OK"}}, true},
      {"<deviceProperty name='st' function='equal' param1='ok'/>", {{"st", "no"}}, false},
      {"<deviceProperty name='st' function='Equal'/>", {}, true},  // absent param1 is empty
      {"<deviceProperty name='st' function='NotEqual' param1='ok'/>", {{"st", "Ok"}}, false},
      {"<deviceProperty name='st' function='Contain' param1='B'/>", {{"st", "abc"}}, false},
      {"<deviceProperty name='st' function='Contain'/>", {{"st", "abc"}}, true},
      {"<deviceProperty name='st' function='ContainNoCase' param1='B'/>", {{"st", "abc"}}, true},
      {"<deviceProperty name='st' function='More' param1='1'/>", {{"st", "5"}}, false},
      {"<deviceProperty name='st' function='Between' param1='1' param2='9'/>", {{"st", "5"}}, false},
      // The name is a device expression: it reads the parameter named by another's value.
      {"<deviceProperty name='[^which^]' function='Equal' param1='x'/>",
       {{"which", "mode"}, {"mode", "x"}}, true},
      {"<deviceProperty name='st' function='Equal' param1='[^want^]'/>",
       {{"st", "a"}, {"want", "A"}}, true},
      // Alternatives: any one holds.
      {"<deviceProperty name='a' function='Equal' param1='1'/><deviceProperty name='b' "
       "function='Equal' param1='1'/>",
       {{"b", "1"}}, true},
      // A compound condition holds only when all hold.
      {"<complexConditions><deviceProperty name='a' function='Equal' param1='1'/>"
       "<deviceProperty name='b' function='Equal' param1='1'/></complexConditions>",
       {{"b", "1"}}, false},
      {"<complexConditions><deviceProperty name='a' function='Equal' param1='1'/>"
       "<deviceProperty name='b' function='Equal' param1='1'/></complexConditions>",
       {{"a", "1"}, {"b", "1"}}, true},
      {"<function name='IsReady' param1='[^ready^]'/>", {{"ready", "yes"}}, true},
      {"<function name='IsReady' param1='[^ready^]'/>", {{"ready", "no"}}, false},
  };
  // One instance serves all rows, as it keeps no state between calls.
  StateFunctions plugin;
  for (const Case& c : cases) {
    const DeviceStateSpecification state = StateOf(c.conditions);
    const FakeDevice device(c.device);
    // ASSERT ends the whole test at the first invalid state, because a Matches result would mean
    // nothing for it; the EXPECT below lets the remaining rows run.
    ASSERT_TRUE(state.IsValid()) << c.conditions;
    EXPECT_EQ(state.Matches(&device, &plugin), c.matches) << c.conditions;
  }
  // The same condition and value hold in the table above, so the null plug-in is the only
  // difference here.
  const FakeDevice ready(FakeDevice::Values{{"ready", "yes"}});
  EXPECT_FALSE(StateOf("<function name='IsReady' param1='[^ready^]'/>").Matches(&ready, nullptr))
      << "without a plug-in a function condition does not hold";
}

// A state needs at least one usable condition, so dropping its only condition makes the whole
// state invalid. That is how most of these checks observe a dropped condition.
TEST(DeviceStates, InvalidStatesAndConditionsAreDropped) {
  EXPECT_FALSE(StateOf("").IsValid()) << "no condition";
  // The name is present here, so the unknown function "Above" is what rules the condition out; the
  // next check leaves the function out altogether.
  EXPECT_FALSE(StateOf("<deviceProperty name='a' function='Above'/>").IsValid());
  EXPECT_FALSE(StateOf("<deviceProperty name='a'/>").IsValid());
  EXPECT_FALSE(StateOf("<function/>").IsValid());
  EXPECT_FALSE(StateOf("<complexConditions/>").IsValid());
  // The inner condition would be valid by itself, so only the capital C of the wrapper can cause
  // the drop.
  EXPECT_FALSE(StateOf("<ComplexConditions><deviceProperty name='a' function='Equal'/>"
                       "</ComplexConditions>")
                   .IsValid())
      << "a compound condition is named exactly";
  // Of three children two are counted: the upper-case one and the one without a name. `other` is
  // not a condition and is left out.
  EXPECT_EQ(StateOf("<DEVICEPROPERTY name='a' function='Equal'/><deviceProperty function='Equal'/>"
                    "<other/>")
                .GetConditionCount(),
            2u)
      << "simple condition names ignore case; a condition without name stays";
  // Loaded is called directly because StateOf always writes a name. The function condition has its
  // name, so the condition is not the cause.
  EXPECT_FALSE(plugins_testing::Loaded<DeviceStateSpecification>(
                   "<state deviceType='Disk'><conditions><function name='f'/></conditions></state>")
                   .IsValid())
      << "a state without a name";
}

TEST(DeviceStates, TypeTextsGiveTheirCodes) {
  // Names ignore case, and an unknown or empty text gives 0. Digits are not simply converted: "3"
  // and "4" keep their value, but "5", a code no name here has, and "12" give 0.
  const std::pair<const char*, int> cases[] = {
      {"normal", 1}, {"Warning", 2}, {"WARNING", 2}, {"info", 3}, {"error", 4},
      {"synchronization", 6}, {"partnerSynchronization", 7}, {"waitOnAutoSynchronization", 8},
      {"0", 0}, {"3", 3}, {"4", 4}, {"5", 0}, {"12", 0}, {"", 0}, {"fatal", 0}};
  for (const auto& [text, code] : cases) EXPECT_EQ(ParseDeviceStateType(text), code) << text;
}

}  // namespace

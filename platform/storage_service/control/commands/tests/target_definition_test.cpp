// A target is made by "addtarget" and defined again by sending its whole definition with
// "redefinetarget": its alias, devices and connection mode change, its CHAP credentials and
// access records stay, and the mode survives a restart of the service's configuration. Neither
// command does the other's work.
#include <map>
#include <optional>
#include <string>

#include "platform/storage_service/control/commands/handler_support.h"
#include "platform/storage_service/control/commands/tests/commands_fixture.h"

namespace storage_service::control {
namespace {

constexpr char kDefinedTarget[] = "iqn.2026-12.local.lumivane:defined";

class TargetDefinitionTest : public CommandsFixture {
 protected:
  std::string Listed(const std::string& field) {
    for (const auto& [key, value] : Run("list -what:\"targets\"").fields) {
      if (key == field) return value;
    }
    return "<none>";
  }
  // A command line appended piece by piece: GCC 12 warns falsely (-Warray-bounds) on a long chain
  // of temporaries joined with +.
  static std::string Joined(std::initializer_list<const char*> pieces) {
    std::string line;
    for (const char* piece : pieces) line += piece;
    return line;
  }
  static std::string CreationLine(const char* options) {
    return Joined({"addtarget -name:\"", kDefinedTarget, "\" ", options});
  }
  static std::string DefinitionLine(const char* options) {
    return Joined({"redefinetarget -name:\"", kDefinedTarget, "\" ", options});
  }
};

TEST_F(TargetDefinitionTest, ARedefinitionChangesTheModeAndDevicesAndKeepsTheAccess) {
  for (const std::string device : {"d1", "d2"}) {
    ASSERT_EQ(Run("control Vorlanset -CreateImage:\"C:\\" + device + ".img\" -Size:\"1\"").code, kStatusOk);
    ASSERT_EQ(Run("add " + device + " -file:\"C:\\" + device + ".img\"").code, kStatusOk);
  }
  ASSERT_EQ(Run(CreationLine("-alias:\"one\" -devices:\"d1\"")).code, kStatusOk);
  EXPECT_EQ(Listed("clustered"), "no");
  std::string error;
  ASSERT_TRUE(config_->Allow(kDefinedTarget, "", {"iqn.2026-12.local.lumivane:host-a"}, &error)) << error;

  const ControlReply redefined =
      Run(DefinitionLine("-alias:\"two\" -clustered:yes -devices:\"d2,d1\""));
  ASSERT_EQ(redefined.code, kStatusOk) << redefined.description;
  EXPECT_EQ(Listed("clustered"), "yes");
  EXPECT_EQ(Listed("TargetAlias"), "two");
  // d1 stays on its LUN, whatever the order of the list: the new device takes the next one.
  EXPECT_EQ(Listed("TargetLuns"), "0-d1,1-d2");
  EXPECT_EQ(config_->Target(kDefinedTarget)->access.at("").count("iqn.2026-12.local.lumivane:host-a"), 1u);

  // Without -clustered the mode stays; the configuration read afresh holds it.
  ASSERT_EQ(Run(DefinitionLine("-alias:\"two\" -devices:\"d1\"")).code, kStatusOk);
  auto reopened = ServiceConfig::Open(root_.string(), &error);
  ASSERT_TRUE(reopened) << error;
  EXPECT_TRUE(reopened->Target(kDefinedTarget)->clustered);
  ASSERT_EQ(Run(DefinitionLine("-clustered:no -devices:\"d1\"")).code, kStatusOk);
  EXPECT_EQ(Listed("clustered"), "no");

  // Without -devices the devices stay on their LUNs; an empty list takes them all away.
  ASSERT_EQ(Run(DefinitionLine("-alias:\"three\"")).code, kStatusOk);
  EXPECT_EQ(Listed("TargetAlias"), "three");
  EXPECT_EQ(Listed("TargetLuns"), "0-d1");
  ASSERT_EQ(Run(DefinitionLine("-devices:\"\"")).code, kStatusOk);
  EXPECT_EQ(Listed("TargetLuns"), "");
}

TEST_F(TargetDefinitionTest, ABadModeOrDeviceChangesNothing) {
  ASSERT_EQ(Run("control Vorlanset -CreateImage:\"C:\\d1.img\" -Size:\"1\"").code, kStatusOk);
  ASSERT_EQ(Run("add d1 -file:\"C:\\d1.img\"").code, kStatusOk);
  ASSERT_EQ(Run(CreationLine("-alias:\"one\" -devices:\"d1\"")).code, kStatusOk);
  const struct {
    const char* options;
    const char* reason;
  } cases[] = {
      {"-clustered:maybe", "maybe"},
      {"-clustered:yes -devices:\"missing\"", "no device 'missing'"},
      {"-clustered:yes -devices:\"d1,D1\"", "the device 'D1' is listed twice"},
  };
  for (const auto& c : cases) {
    const ControlReply refused = Run(Joined({"redefinetarget -name:\"", kDefinedTarget, "\" -alias:\"other\" ", c.options}));
    EXPECT_EQ(refused.code, kStatusParameterError) << c.options;
    EXPECT_NE(refused.description.find(c.reason), std::string::npos) << refused.description;
    EXPECT_EQ(Listed("TargetAlias"), "one") << c.options;
    EXPECT_EQ(Listed("clustered"), "no") << c.options;
    EXPECT_EQ(Listed("TargetLuns"), "0-d1") << c.options;
  }
}

// A creation that meets a name in use (in any case) is refused with its reason and changes
// nothing of that target; a redefinition of a name no target has makes none.
TEST_F(TargetDefinitionTest, ACreationNeverRedefinesAndARedefinitionNeverCreates) {
  for (const std::string device : {"d1", "d2"}) {
    ASSERT_EQ(Run("control Vorlanset -CreateImage:\"C:\\" + device + ".img\" -Size:\"1\"").code, kStatusOk);
    ASSERT_EQ(Run("add " + device + " -file:\"C:\\" + device + ".img\"").code, kStatusOk);
  }
  ASSERT_EQ(Run(CreationLine("-alias:\"one\" -clustered:yes -devices:\"d1,d2\"")).code, kStatusOk);
  std::string error;
  ASSERT_TRUE(config_->Allow(kDefinedTarget, "", {"iqn.2026-12.local.lumivane:host-a"}, &error)) << error;
  const std::string upper = "IQN.2026-12.LOCAL.LUMIVANE:DEFINED";
  for (const std::string& line : {CreationLine("-alias:\"two\" -clustered:no -devices:\"\""),
                                  CreationLine("-alias:\"two\""),
                                  "addtarget -name:\"" + upper + "\" -devices:\"d2\""}) {
    const ControlReply refused = Run(line);
    EXPECT_EQ(refused.code, kStatusFailed) << line;
    EXPECT_NE(refused.description.find("exists already"), std::string::npos) << refused.description;
    EXPECT_EQ(Listed("TargetAlias"), "one") << line;
    EXPECT_EQ(Listed("clustered"), "yes") << line;
    EXPECT_EQ(Listed("TargetLuns"), "0-d1,1-d2") << line;
  }
  EXPECT_EQ(config_->Target(kDefinedTarget)->access.at("").count("iqn.2026-12.local.lumivane:host-a"), 1u);

  const ControlReply unknown = Run("redefinetarget -name:\"iqn.2026-12.local.lumivane:none\" -devices:\"d1\"");
  EXPECT_EQ(unknown.code, kStatusFailed);
  EXPECT_NE(unknown.description.find("no target 'iqn.2026-12.local.lumivane:none'"), std::string::npos)
      << unknown.description;
  EXPECT_FALSE(config_->Target("iqn.2026-12.local.lumivane:none"));
}

// The console attaches several devices in one command, each name followed by ","; a list with
// one device the target cannot take adds none of them.
TEST_F(TargetDefinitionTest, SeveralDevicesJoinATargetInOneCommandOrNoneDoes) {
  for (const std::string device : {"d1", "d2", "d3"}) {
    ASSERT_EQ(Run("control Vorlanset -CreateImage:\"C:\\" + device + ".img\" -Size:\"1\"").code, kStatusOk);
    ASSERT_EQ(Run("add " + device + " -file:\"C:\\" + device + ".img\"").code, kStatusOk);
  }
  ASSERT_EQ(Run(CreationLine("-devices:\"d3\"")).code, kStatusOk);
  struct Case {
    const char* devices;
    int code;
    const char* luns;
  };
  const Case cases[] = {
      {"d1,missing,", kStatusParameterError, "0-d3"},
      {"d1,d3,", kStatusFailed, "0-d3"},
      {"d1,d2,", kStatusOk, "0-d3,1-d1,2-d2"},
  };
  for (const Case& c : cases) {
    const ControlReply reply =
        Run(Joined({"targetdevices -cmd:add -target:\"", kDefinedTarget, "\" -device:\"", c.devices, "\""}));
    EXPECT_EQ(reply.code, c.code) << c.devices << ": " << reply.description;
    EXPECT_EQ(Listed("TargetLuns"), c.luns) << c.devices;
  }
}

// A target's removal takes its name out of the access rules: a rule that named it alone goes (left
// with no destination it would match every target, and an allow rule would admit its initiators
// everywhere; a new target of the name would find it), one that names others keeps them, in any
// letter case; rules of other targets stay as they were.
TEST_F(TargetDefinitionTest, ARemovedTargetTakesItsAccessRulesAlong) {
  const std::string other = "iqn.2026-12.local.lumivane:other";
  ASSERT_EQ(Run(CreationLine("-alias:\"gone\"")).code, kStatusOk);
  ASSERT_EQ(Run("addtarget -name:\"" + other + "\" -alias:\"other\"").code, kStatusOk);
  const std::string upper = "IQN.2026-12.LOCAL.LUMIVANE:DEFINED";
  const struct {
    const char* name;
    std::string destinations;
    const char* action;
    std::optional<std::string> after;  // the destinations left; none: the rule goes
  } rules[] = {
      {"alone", kDefinedTarget, "deny", std::nullopt},
      {"alone-in-capitals", upper, "allow", std::nullopt},
      {"first-of-two", std::string(kDefinedTarget) + "|" + other, "allow", other},
      {"last-of-two", other + "|" + upper, "deny", other},
      {"other-target", other, "allow", other},
      {"every-target", "", "allow", ""},
  };
  for (const auto& rule : rules) {
    const ControlReply added = Run(std::string("acl -cmd:insert -name:\"") + rule.name + "\" -source:\"host-a\" -destination:\"" +
                                   rule.destinations + "\" -action:" + rule.action);
    ASSERT_EQ(added.code, kStatusOk) << rule.name << ": " << added.description;
  }
  ASSERT_EQ(Run(std::string("remove ") + kDefinedTarget + " -force:yes").code, kStatusOk);
  std::map<std::string, std::string> left;
  std::string name;
  for (const auto& [key, value] : Run("acl -cmd:list").fields) {
    if (key == "name") name = value;
    if (key == "destination") left[name] = value;
  }
  for (const auto& rule : rules) {
    if (!rule.after) {
      EXPECT_EQ(left.count(rule.name), 0u) << rule.name;
      continue;
    }
    ASSERT_EQ(left.count(rule.name), 1u) << rule.name;
    EXPECT_EQ(left[rule.name], *rule.after) << rule.name;
  }
  ASSERT_EQ(Run(CreationLine("-alias:\"again\"")).code, kStatusOk);
  for (const auto& [key, value] : Run("acl -cmd:list").fields) {
    if (key != "destination") continue;
    for (const std::string& destination : SplitItems(value, "|")) EXPECT_FALSE(ssc::EqualsNoCase(destination, kDefinedTarget)) << value;
  }
}

}  // namespace
}  // namespace storage_service::control

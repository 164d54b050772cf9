/*
 * Checks how a command's XML becomes the one-line text sent to the server, using the carried
 * transform tables 285 for the console profile and 202 for automation, plus small tables written
 * in the tests. Most tests build the XML with LVCommandBuilder, pass it to Transform and compare
 * the result code, the line and the command name. Two things are shared by the whole process: the
 * switch that makes unused parameters fail, which a scope object restores, and the class's own
 * loaded table, which one test clears and loads. The later tests cover refused values and
 * parameters that a line would lose.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "control_client/command_builder.h"
#include "control_client/command_transform.h"
#include "foundation/xml/xml_error.h"
#include "platform/os/resources.h"

namespace {

using Params = std::vector<std::pair<std::string, std::string>>;

// One command and the line expected for it. The parameters go into the XML in the order listed,
// which need not be their order in the line. Tests that check only the result code leave the line
// empty and do not read it.
struct LineCase {
  const char* command;
  const char* moduleId;
  Params params;
  const char* line;
};

// Sets the transform's test mode for a scope and gives the previous state back.
class TestModeScope {
 public:
  // The initializer runs before the body, so was_ holds the state from before this scope. Reading
  // it after the set call would make the destructor restore the wrong value.
  explicit TestModeScope(bool on) : was_(CLVConnectTransformTo::UnusedParametersFail()) {
    CLVConnectTransformTo::SetUnusedParametersFail(on);
  }
  // This also runs when an ASSERT leaves a test early, so the process-wide switch does not leak
  // into the tests that follow.
  ~TestModeScope() { CLVConnectTransformTo::SetUnusedParametersFail(was_); }

 private:
  bool was_;
};

// An empty module id adds no moduleid attribute, so a case can pass "" for a command without one.
// Parameters of the same name are not merged here; the test-mode cases rely on both reaching the
// transform.
std::string BuildXml(const LineCase& c) {
  LVCommandBuilder builder(c.command);
  builder.SetModuleId(c.moduleId);
  for (const auto& [name, value] : c.params) builder.AddParam(name, value);
  return builder.GetXml();
}

// EXPECT is used because the fatal ASSERT macros need a function returning void. A missing
// resource is therefore reported and the code goes on, and value_or keeps it from reading an empty
// optional: the table is then parsed from empty text and the cases fail on their own results.
std::shared_ptr<const TransformTable> CarriedTable(uint32_t id) {
  const auto bytes = os::FindOwnResource("XML", id);
  EXPECT_TRUE(bytes.has_value()) << "the program carries transform table " << id;
  return std::make_shared<TransformTable>(TransformTable::FromText(bytes.value_or("")));
}

// Some cases hand parameters that their line leaves out, as the tables' rules do outside the
// test mode.
void ExpectLines(Profile profile, const std::vector<LineCase>& cases) {
  // With the switch on, a case with a spare parameter would end in kUnusedParameter. The RamDrive
  // query, for instance, hands over dirname "x" beside filename "r1", and its line is just control
  // RamDrive -Query:"r1".
  const TestModeScope off(false);
  // The resource number has to match the profile, since the two tables give different lines for
  // the same command. One transform object serves all the cases, so state left over from one
  // command would show up in the next.
  CLVConnectTransformTo transform(profile, CarriedTable(profile == Profile::kConsole ? 285 : 202));
  for (const LineCase& c : cases) {
    std::string line;
    std::string name;
    EXPECT_EQ(transform.Transform(BuildXml(c), line, name), CLVConnectTransformTo::kDone)
        << c.command << " " << transform.GetRefusal();
    EXPECT_EQ(line, c.line) << c.command << " (" << c.moduleId << ")";
    // The name comes back as the command spelled it: "getlistdevice" finds its automation entry in
    // lower case and is returned in lower case.
    EXPECT_EQ(name, c.command);
  }
}

// Values may be passed on, translated or dropped. In the createVorlanset case ZeroOut "No" becomes
// -Flat:"True" -DeferredInit:"True" and Encrypted "yes" becomes "True", while Compressed "maybe"
// goes through as it came. In the RamDrive add, isFormat "1" leaves the given format ntfs in
// place, and isFormat "0" without a format writes -format:no.
TEST(CommandLines, ConsoleTable) {
  // The module id takes part in choosing the entry: control for FileBrowser fills its option from
  // dirname, and control for RamDrive fills it from filename. An empty value can also remove a
  // part: rescan "" gives the same line as no rescan at all, whereas "2" adds -rescan:2, and an
  // empty peerName leaves no trace in the permission line.
  ExpectLines(Profile::kConsole, {
      {"setSrvOptionsParam", "", {{"paramName", "LogLevel"}, {"paramValue", "1"}},
       R"(set LogLevel  = "1")"},
      {"getSrvOptionsParam", "", {{"paramName", "LogLevel"}}, "get LogLevel"},
      {"login", "", {{"login", "root"}, {"password", "pw"}}, "login root pw"},
      {"auth start", "", {}, "auth start"},
      {"auth check", "", {{"CHAP_N", "n"}, {"CHAP_R", "r"}, {"crypt", "1"}, {"CHAP_C", "c"}},
       R"(auth check -CHAP_N:"n" -CHAP_R:"r" -crypt:1 -CHAP_C:"c")"},
      {"auth ok", "", {{"crypt", "0"}}, "auth ok -crypt:0"},
      {"GetDeviceInfoInXML", "", {{"deviceID", "dev1"}}, R"(control dev1 -GetDeviceInfoInXML:"")"},
      // The snapshot manager's creations, with the names the device plug-ins read; an empty
      // name or description is left out.
      {"createSnapshot", "", {{"deviceID", "img1"}}, R"(control img1 -CreateSnapshot:"")"},
      {"createSnapshot", "Duplane",
       {{"snapshotName", "n"}, {"snapshotDescription", "d e"}, {"deviceID", "ha1"}, {"LUN", "0"}, {"Async", "yes"}},
       R"(control ha1 -CreateSnapshot:"" -SnapshotName:"n" -SnapshotDescription:"d e" -VLun:"0" -Async:"yes")"},
      {"createSnapshot", "Duplane", {{"deviceID", "ha1"}, {"LUN", "0"}, {"Async", "yes"}},
       R"(control ha1 -CreateSnapshot:"" -VLun:"0" -Async:"yes")"},
      {"createSnapshot", "lsfs", {{"snapshotName", "n"}, {"deviceID", "ls1"}, {"Async", "yes"}},
       R"(control ls1 -CreateSnapshot:"" -SnapshotName:"n" -Async:"yes")"},
      {"GetDeviceInfoInXML", "", {{"DEVICEid", "dev1"}}, R"(control dev1 -GetDeviceInfoInXML:"")"},
      {"cmdRemovePartner", "", {{"deviceID", "dev1"}, {"partnetTargetName", "iqn.t"}},
       R"(control dev1 -RemovePartner:"iqn.t")"},
      {"control", "FileBrowser",
       {{"pluginname", "FileBrowser"}, {"function", "ListDir"}, {"dirname", "C:\\img"}},
       R"(control FileBrowser -ListDir:"C:\img")"},
      {"control", "RamDrive",
       {{"pluginname", "RamDrive"}, {"function", "Query"}, {"filename", "r1"}, {"dirname", "x"}},
       R"(control RamDrive -Query:"r1")"},
      {"control", "",
       {{"listDirNet", "net"}, {"network", "n"}, {"domain", "d"}, {"host", "h"}, {"path", "p"}},
       "control net -network:n -domain:d -host:h -host:p"},
      {"GetListDevice", "", {}, R"(list -what:"devices")"},
      {"GetListDevice", "", {{"rescan", ""}}, R"(list -what:"devices")"},
      {"GetListDevice", "", {{"rescan", "2"}}, R"(list -what:"devices" -rescan:2)"},
      {"GetListTargets", "", {}, R"(list -what:"targets")"},
      // The targets of a device, and those of an iSCSI portal that the plug-in discovers.
      {"GetTargets", "", {{"deviceID", "dev1"}}, R"(list -what:"targets" -device:"dev1")"},
      {"GetTargets", "", {{"deviceID", ""}}, R"(list -what:"targets")"},
      {"GetTargets", "",
       {{"pluginname", "Vorlanset"}, {"TargetAdress", "127.1.0.2"}, {"port", "3260"}},
       R"(control Vorlanset -GetTargets:"" -TargetAdress:"127.1.0.2" -port:"3260")"},
      {"GetListPermissions", "", {}, R"(list -what:"permissions")"},
      {"remove", "", {{"deviceID", "dev1"}, {"force", "yes"}}, "remove dev1 -force:yes"},
      {"add", "Vorlanset",
       {{"DeviceName", "img1"}, {"fileName", "C:\\a.img"}, {"asyncmode", "yes"}, {"clustered", "no"},
        {"readonly", "no"}, {"buffering", "no"}, {"header", "yes"}, {"CacheMode", "wb"},
        {"CacheSizeMB", "128"}, {"CacheBlockExpiryPeriodMS", "5000"}},
       R"(add img1 -file:"C:\a.img" -asyncmode:yes -clustered:no -readonly:no -buffering:no )"
       R"(-header:yes -CacheMode:"wb" -CacheSizeMB:"128" -CacheBlockExpiryPeriodMS:"5000")"},
      {"add", "RamDrive",
       {{"DeviceName", "r"}, {"TargetName", "t"}, {"size", "64"}, {"format", "ntfs"}, {"isFormat", "1"},
        {"useawe", "no"}, {"clustered", "no"}, {"diskid", "7"}, {"TargetAlias", "a"}},
       R"(add r t -size:64 -format:ntfs -useawe:no -clustered:no -diskid:7 -alias:"a")"},
      {"add", "RamDrive", {{"DeviceName", "r"}, {"TargetName", "t"}, {"isFormat", "0"}},
       "add r t -format:no"},
      {"createVorlanset", "",
       {{"pluginname", "Vorlanset"}, {"CreateImage", "C:\\a.img"}, {"Size", "10"}, {"ZeroOut", "No"},
        {"Encrypted", "yes"}, {"Compressed", "maybe"}},
       R"(control Vorlanset -CreateImage:"C:\a.img" -Size:"10" -Flat:"True" -DeferredInit:"True" )"
       R"(-Encrypted:"True" -Compressed:"maybe")"},
      {"prepareHADevice", "",
       {{"partnerVorlanset", "C:\\h.img"}, {"size", "5"}, {"partnerPriority", "1"},
        {"IsAutoSynchEnabled", "yes"}},
       R"(control Duplane -CreateHeader:"" -DeviceHeaderPath:"C:\h.img" -Type:"Vorlanset_HA" )"
       R"(-size:"5" -Priority:"1" -IsAutoSynchEnabled:"1")"},
      {"createMirrorRaid1", "",
       {{"CreateImage", "m"}, {"TargetAdress", "127.0.0.2"}, {"port", "3260"},
        {"TargetName_First", "iqn.a"}, {"ImageTwo", "C:\\b.img"}, {"MirrorSize", "100"},
        {"CreateNew1", "yes"}, {"CreateNew2", "no"}, {"CacheMode1", "wt"}, {"CacheMode2", "wb"},
        {"DataInitMode", "0"}},
       R"(control Mirror -CreateImage:"m" -ImageOne:"#iscsi:127.0.0.2:3260|TargetName=iqn.a" )"
       R"(-ImageTwo:"C:\b.img" -Sectors:"100" -CreateNew1:"Yes" -CreateNew2:"No" )"
       R"(-CacheMode1:"wt" -CacheMode2:"wb" -DataInitMode:"0")"},
      {"getPerformance", "", {{"id", "5"}, {"begin", "1"}, {"end", "2"}, {"type", "3"}},
       "queryperfdata -target:5 -begin:1 -end:2 -type:3"},
      {"getPerformanceCounters", "", {{"id", "1"}, {"time", "-2"}},
       R"(list -what:"PerformanceCounters" -params:"-id:1-time:-2")"},
      {"getLumiPackContainer", "", {{"Query", "LumiPackContainer"}, {"ContainerPath", "D:\\c"}},
       R"(control LSFS -Query:"LumiPackContainer" -ContainerPath:"D:\c")"},
      {"getlog", "", {{"LogFileName", "a.log"}, {"Offset", "10"}, {"Length", "20"}},
       R"(getlog  -LogFileName:"a.log"  -Offset:"10"  -Length:"20")"},
      {"ISCSICommit", "", {{"client", "c"}}, R"(setupiSCSIBoot -client:"c")"},
      // The controller's permission, partner and restore-mode commands carry every value.
      {"addPermission", "",
       {{"target", "iqn.t"}, {"targetName", "u"}, {"targetSecret", "s"}, {"peerName", ""}, {"peerSecret", ""}},
       R"(permission -cmd:add -target:"iqn.t" -chapName:"u" -chapSecret:"s")"},
      {"removePermission", "", {{"permission", "7"}, {"force", "no"}}, R"(permission -cmd:remove -Id:"7" -force:"no")"},
      {"setHANodeCHAP", "",
       {{"login", "n"}, {"password", "p"}, {"type", "MutualChap"}, {"mutualChapName", "m"},
        {"mutualChapSecret", "q"}, {"deviceID", "ha1"}, {"partnerTargetName", "iqn.p"}},
       R"(control ha1 -SetNodeCHAP:"n" -password:"p" -mutualChapName:"m" -mutualChapSecret:"q" )"
       R"(-type:"MutualChap" -partnerTargetName:"iqn.p")"},
      {"DeviceMountAllGetID", "", {{"deviceID", "ha1"}}, R"(control ha1 -KestrinMountAll:"")"},
      {"DeviceMountAll", "", {{"deviceID", "ha1"}, {"CmdId", "5"}},
       R"(control ha1 -GetKestrinMountAllCmdStatus:"" -CmdId:"5")"},
      {"cmdMountHASnapshotOnImage", "", {{"deviceID", "ha1"}, {"snapshotId", "7"}},
       R"(control ha1 -MountSnapshot:"7")"},
      {"SwitchToServiceMode", "", {{"deviceID", "dev1"}}, R"(servicemode -device:"dev1")"},
  });
}

// The same command can differ from its console form: listing targets adds -mode:0 here, and rescan
// "2" is dropped from the device list. In the ddDISK case the line says DDDisk, which is the
// spelling of the pluginname parameter and not that of the module id.
TEST(CommandLines, AutomationTable) {
  // Whether an empty value drops its part is decided part by part. An empty SnapshotName vanishes
  // from the line, but an empty target, destinations or interfaces is still written as a pair of
  // quotes, so a new case cannot assume either outcome.
  ExpectLines(Profile::kAutomation, {
      {"GetListTargets", "", {}, R"(list -what:"targets" -mode:0)"},
      {"GetListDevice", "", {{"rescan", "2"}}, R"(list -what:"devices")"},
      {"getlistdevice", "", {}, R"(list -what:"devices")"},
      {"remove", "", {{"deviceID", "dev1"}, {"force", "no"}, {"deleteStoredData", "yes"}},
       R"(remove dev1 -force:no -StoredData:"yes")"},
      {"ISCSICommit", "", {{"client", "c"}}, R"(setupISCSIBoot -client:"c")"},
      {"control", "", {{"pluginname", "FileBrowser"}, {"function", "ListDir"}, {"dirname", "C:\\"}},
       R"(control FileBrowser -ListDir:"C:\")"},
      {"control", "ddDISK", {{"pluginname", "DDDisk"}, {"function", "Q"}, {"dirname", "x"}},
       R"(control DDDisk -Q:"x")"},
      {"GetListStoragePools", "", {}, R"(list -what:"storagepools")"},
      {"setSrvOptionsParam", "", {{"paramName", "LogLevel"}, {"paramValue", "1"}},
       R"(set LogLevel  = "1")"},
      // The target, access-rule and permission commands of the library's objects.
      {"addDeviceToTarget", "", {{"TargetID", "iqn.t"}, {"Device", "d1"}}, R"(targetdevices iqn.t -add:"d1")"},
      {"removeDeviceFromTarget", "", {{"TargetID", "iqn.t"}, {"Device", "d1"}}, R"(targetdevices iqn.t -remove:"d1")"},
      // The SMI-S hidden flag of a mirrored device, as the mirror plug-in reads its request.
      {"setHADeviceFlag", "", {{"deviceID", "mirror1"}, {"flagName", "SMISHidden"}, {"flagValue", "1"}},
       R"(control mirror1 -SetFlag:"SMISHidden" -FlagValue:"1")"},
      // The partners' removal with its four flags, which the mirror plug-in reads through its aliases.
      {"removeHAPartners", "",
       {{"deviceID", "mirror1"}, {"deleteTarget", "1"}, {"deleteDevices", "1"}, {"deleteStoredData", "1"},
        {"deleteServiceData", "0"}},
       R"(control mirror1 -RemovePartners:"" -deleteTarget:"1" -deleteDevices:"1" -deleteStoredData:"1" -deleteServiceData:"0")"},
      // A snapshot asked for by the device alone (no module id), as a script or the provider asks:
      // the device's request is the first pair, its name an optional one after it.
      {"createSnapshot", "", {{"deviceID", "mirror1"}}, R"(control mirror1 -CreateSnapshot:"")"},
      {"createSnapshot", "", {{"deviceID", "img1"}, {"SnapshotName", "s1"}},
       R"(control img1 -CreateSnapshot:"" -SnapshotName:"s1")"},
      {"createSnapshot", "", {{"deviceID", "img1"}, {"SnapshotName", ""}}, R"(control img1 -CreateSnapshot:"")"},
      {"disconnectInitiator", "", {{"targetID", "iqn.t"}, {"initiator", "iqn.i"}},
       R"(disconnect iqn.t -initiator:"iqn.i")"},
      {"orderACLPolicy", "", {{"ruleID", "3"}, {"position", "-1"}}, R"(acl -cmd:setposition -id:"3" -position:"-1")"},
      {"setDefaultACLPolicy", "", {{"defaultAction", "deny"}}, R"(set DefaultAccessPolicy = "deny")"},
      {"getTargetStatistic", "", {{"targetID", "iqn.t"}}, R"(list -what:"targetstatistic" -target:"iqn.t")"},
      {"addPermission", "",
       {{"target", ""}, {"targetName", "u"}, {"targetSecret", "s"}, {"peerName", "p"}, {"peerSecret", "q"}},
       R"(permission -cmd:add -target:"" -chapName:"u" -chapSecret:"s" -peerName:"p" -peerSecret:"q")"},
      {"removePermission", "", {{"permission", "7"}, {"force", "yes"}}, R"(permission -cmd:remove -Id:"7" -force:"yes")"},
      // Lists the library joined itself go as they are.
      {"addACLPolicy", "",
       {{"action", "allow"}, {"position", "-1"}, {"ruleName", "r"}, {"sources", "a|b"}, {"destinations", ""},
        {"interfaces", ""}},
       R"(acl -cmd:insert -name:"r" -position:"-1" -source:"a|b" -destination:"" -interface:"" -action:"allow")"},
  });
}

TEST(CommandLines, AutomationFindsParametersByTheirExactNameOnly) {
  // The mode has to be off, because the parameter that is not found would otherwise count as
  // unused and fail the build.
  const TestModeScope off(false);
  CLVConnectTransformTo transform(Profile::kAutomation, CarriedTable(202));
  std::string line;
  std::string name;
  ASSERT_EQ(transform.Transform(BuildXml({"remove", "", {{"DEVICEID", "d"}, {"force", "no"}}, ""}),
                                line, name),
            CLVConnectTransformTo::kDone);
  // The console accepts DEVICEid for deviceID, but here DEVICEID matches nothing. The device drops
  // out without an error, and the separating blank goes with it, so one blank is left between the
  // two words.
  EXPECT_EQ(line, "remove -force:no");
}

// These failures still fill the line, with the command's own XML, so the caller has something to
// send. That sets them apart from kRefused and kUnusedParameter, which the later tests expect to
// leave the line empty. The name is filled whenever a cmd element with a name was read, even if
// the table has no entry for it.
TEST(CommandLines, CommandsTheTableCannotTurnGoAsTheirXml) {
  struct Case {
    Profile profile;
    const char* xml;
    int result;
    const char* name;
  };
  // The console compares module ids exactly: "add" builds for "Vorlanset" in the console cases,
  // yet "vorlanset" finds no entry, and neither does "add" with no module id. The remaining inputs
  // fail one step at a time: text that is not XML, a root other than cmd, then a cmd without a
  // name.
  const Case cases[] = {
      {Profile::kConsole, R"(<cmd name="add"><DeviceName><![CDATA[d]]></DeviceName></cmd>)",
       CLVConnectTransformTo::kNoEntry, "add"},
      {Profile::kConsole, R"(<cmd name="add" moduleid="vorlanset"/>)", CLVConnectTransformTo::kNoEntry,
       "add"},
      {Profile::kConsole, R"(<cmd name="nosuchcommand"/>)", CLVConnectTransformTo::kNoEntry,
       "nosuchcommand"},
      {Profile::kConsole, "not xml at all", CLVConnectTransformTo::kNotXml, ""},
      {Profile::kConsole, "<other/>", CLVConnectTransformTo::kNoCommand, ""},
      {Profile::kConsole, "<cmd/>", CLVConnectTransformTo::kNoName, ""},
      {Profile::kAutomation, R"(<cmd name="AddControlDevice"/>)", CLVConnectTransformTo::kNoEntry,
       "AddControlDevice"},
      {Profile::kAutomation, "<cmd", CLVConnectTransformTo::kNotXml, ""},
  };
  for (const Case& c : cases) {
    // Each case gets its own transform, because the profile and its table are fixed at
    // construction and the cases mix both profiles.
    CLVConnectTransformTo transform(c.profile,
                                    CarriedTable(c.profile == Profile::kConsole ? 285 : 202));
    // Starting from "old" shows that the XML replaces the earlier content of the line and is not
    // appended to it.
    std::string line = "old";
    std::string name;
    EXPECT_EQ(transform.Transform(c.xml, line, name), c.result) << c.xml;
    EXPECT_EQ(line, c.xml) << "the command goes as its XML text";
    EXPECT_EQ(name, c.name) << c.xml;
  }
}

TEST(CommandLines, EmptyOrMissingTables) {
  std::string line;
  std::string name;
  // The table is static, so another test may have loaded it; clearing it first makes the outcome
  // independent of the order in which tests run. With no table the console form answers kNotXml,
  // although the command itself is well formed.
  CLVConnectTransformTo::ClearTable();
  CLVConnectTransformTo console(Profile::kConsole);
  EXPECT_EQ(console.Transform(R"(<cmd name="login"/>)", line, name), CLVConnectTransformTo::kNotXml);

  // The console object was built before this call and succeeds after it, so it consults the shared
  // table when it transforms and holds no copy from its construction.
  CLVConnectTransformTo::LoadTable();
  EXPECT_EQ(console.Transform(R"(<cmd name="login"/>)", line, name), CLVConnectTransformTo::kDone);
  // Neither parameter was given, and the line ends right after the word, without stray blanks for
  // the absent parts.
  EXPECT_EQ(line, "login");
  // Clearing again means that the automation checks below cannot succeed through the shared table.
  CLVConnectTransformTo::ClearTable();

  // A table without entries, one with the wrong root and one that does not parse are all accepted
  // by FromText without an exception. The automation form then reports kNoTable for each, where
  // the console form gave kNotXml.
  for (const char* text : {"<transform/>", "<other><cmd name='login'/></other>", "<transform"}) {
    CLVConnectTransformTo automation(Profile::kAutomation,
                                     std::make_shared<TransformTable>(TransformTable::FromText(text)));
    EXPECT_EQ(automation.Transform(R"(<cmd name="login"/>)", line, name),
              CLVConnectTransformTo::kNoTable)
        << text;
  }
  // No table is handed over and the shared one was just cleared, so success here shows that this
  // form does not depend on LoadTable having been called.
  CLVConnectTransformTo own(Profile::kAutomation);
  EXPECT_EQ(own.Transform(R"(<cmd name="login"/>)", line, name), CLVConnectTransformTo::kDone)
      << "the automation form reads its own table";
}

TEST(CommandLines, TableRulesOnASmallTable) {
  // Each entry isolates one rule. "dup" appears twice to show which entry wins, "own" mixes fixed
  // text with a replaced value, and "grp" joins the items of a group. The entry without a name has
  // to be skipped without spoiling those around it.
  const char* table = R"(<transform>
    <!-- free text -->
    <cmd name="dup"><param>first</param></cmd>
    <cmd name="dup"><param>second</param></cmd>
    <cmd><param>no name: skipped</param></cmd>
    <cmd name="empty" moduleid="m"/>
    <cmd name="own"><param name="p">fixed</param><param name="q"><replace name="A">alpha</replace></param></cmd>
    <cmd name="grp"><param name="g" isGroup="yes" groupItemsSeparator="," before="-g:" cleanIfValue="x"/></cmd>
  </transform>)";
  // The parsed table is shared by all the cases through the pointer, and each case wraps it in a
  // transform with its own profile.
  auto parsed = std::make_shared<TransformTable>(TransformTable::FromText(table));
  struct Case {
    Profile profile;
    const char* xml;
    int result;
    // Null where only the result code is compared.
    const char* line;
  };
  // For "dup" the console takes the last entry and automation the first, which it also finds as
  // "DUP". In "own" the part's text replaces the value v, and q's "a" matches the rule for "A" and
  // becomes alpha; without p the fixed text is left out too. In "grp" an empty item between a and
  // b keeps its place and gives "a,,b", but a leading one adds no comma. X equals cleanIfValue
  // apart from case and removes the whole part, prefix included.
  const Case cases[] = {
      {Profile::kConsole, R"(<cmd name="dup"/>)", 0, "second"},
      {Profile::kAutomation, R"(<cmd name="DUP"/>)", 0, "first"},
      {Profile::kAutomation, R"(<cmd name="empty"/>)", CLVConnectTransformTo::kNoEntry, nullptr},
      {Profile::kConsole, R"(<cmd name="own"><p>v</p><q>a</q></cmd>)", 0, "fixed alpha"},
      {Profile::kConsole, R"(<cmd name="own"><q>other</q></cmd>)", 0, "other"},
      {Profile::kConsole, R"(<cmd name="grp"><g><item>a</item><item></item><item>b</item></g></cmd>)",
       0, "-g:a,,b"},
      {Profile::kConsole, R"(<cmd name="grp"><g><item></item><item>b</item></g></cmd>)", 0, "-g:b"},
      {Profile::kConsole, R"(<cmd name="grp"><g/></cmd>)", 0, "-g:"},
      {Profile::kConsole, R"(<cmd name="grp"><g><item>X</item></g></cmd>)", 0, ""},
  };
  for (const Case& c : cases) {
    CLVConnectTransformTo transform(c.profile, parsed);
    std::string line;
    std::string name;
    EXPECT_EQ(transform.Transform(c.xml, line, name), c.result) << c.xml;
    if (c.line != nullptr) {
      EXPECT_EQ(line, c.line) << c.xml;
    }
  }
}

// Joins the builder's group elements with the carried table's own separator. Two items give "a|b"
// inside one pair of quotes.
TEST(CommandLines, GroupParametersFromTheBuilder) {
  CLVConnectTransformTo transform(Profile::kConsole, CarriedTable(285));
  struct Case {
    std::vector<std::string> sources;
    const char* source;
  };
  const Case cases[] = {{{"a", "b"}, R"(-source:"a|b")"}, {{}, R"(-source:"")"}};
  for (const Case& c : cases) {
    LVCommandBuilder builder("addACLPolicy");
    builder.AddParam("ruleName", "r");
    // The group is requested even when there are no items to add, and the expected line then
    // carries -source:"" where a missing parameter would leave no part.
    auto sources = builder.GetGroup("sources");
    for (const std::string& item : c.sources) sources->AddItem(item);
    builder.GetGroup("destinations")->AddItem("d");
    std::string line;
    std::string name;
    // Fatal, since comparing the line makes no sense once the build has failed.
    ASSERT_EQ(transform.Transform(builder.GetXml(), line, name), CLVConnectTransformTo::kDone);
    EXPECT_EQ(line, std::string(R"(acl -cmd:insert -name:"r" )") + c.source + R"( -destination:"d")");
  }
}

// Values are placed into the line as text, so some characters would change how it is split. A line
// break is refused inside and outside quotes. A double quote is refused except in the closing
// password of the plain login. Blanks, TABs and a leading '-' are refused only outside quotes: a
// deviceID of "dev1 -StoredData:yes" would otherwise add an option to the remove command.
TEST(CommandLines, ValuesThatWouldReshapeTheLineAreRefused) {
  CLVConnectTransformTo transform(Profile::kConsole, CarriedTable(285));
  struct Case {
    LineCase command;
    const char* reason;  // nullptr: the line is built
  };
  // The createMirrorRaid1 pair shows that quoting is judged over the whole line. The address "a b"
  // sits behind a quote opened by an earlier part, and with the address alone nothing closes that
  // quote, so the blank counts as unquoted. With port and target name present the quote is closed,
  // and the same address passes. A '-' inside a word, as in "dev-1", is no obstacle either.
  const Case cases[] = {
      {{"login", "", {{"login", "root\r\nremove dev1"}, {"password", "x"}}, ""}, "line break"},
      {{"login", "", {{"login", "root"}, {"password", "x\ny"}}, ""}, "line break"},
      {{"remove", "", {{"deviceID", "d"}, {"force", "yes\r"}}, ""}, "line break"},
      {{"cmdRemovePartner", "", {{"deviceID", "d"}, {"partnetTargetName", "t\" -x:\"y"}}, ""},
       "double quote"},
      {{"getPerformanceCounters", "", {{"id", "1\""}, {"time", "2"}}, ""}, "double quote"},
      // A quote in an unquoted value must not make the next quoted one look unquoted.
      {{"deleteSnapshot", "", {{"deviceID", "dev1\""}, {"SnapshotID", "x\" -Force:\"1"}}, ""},
       "double quote"},
      {{"login", "", {{"login", "a\"b"}, {"password", "x"}}, ""}, "double quote"},
      {{"remove", "", {{"deviceID", "dev1 -StoredData:yes"}, {"force", "yes"}}, ""},
       "'deviceID' holds a blank"},
      {{"remove", "", {{"deviceID", "dev1\t-StoredData:yes"}, {"force", "yes"}}, ""}, "TAB"},
      {{"remove", "", {{"deviceID", "-StoredData:yes"}, {"force", "yes"}}, ""}, "begins with '-'"},
      {{"remove", "", {{"deviceID", "dev1"}, {"force", "yes -x"}}, ""}, "'force' holds a blank"},
      {{"login", "", {{"login", "root x"}, {"password", "pw"}}, ""}, "'login' holds a blank"},
      {{"login", "", {{"login", "-root"}, {"password", "pw"}}, ""}, "begins with '-'"},
      // A quote opened by one part and never closed quotes nothing.
      {{"createMirrorRaid1", "", {{"CreateImage", "m"}, {"TargetAdress", "a b"}}, ""},
       "'TargetAdress' holds a blank"},
      // Inside quotes blanks, TABs and a leading '-' are the value's own.
      {{"cmdRemovePartner", "", {{"deviceID", "d"}, {"partnetTargetName", "-t x\ty"}}, ""}, nullptr},
      {{"getPerformanceCounters", "", {{"id", "1"}, {"time", "-2"}}, ""}, nullptr},
      {{"createMirrorRaid1", "",
        {{"CreateImage", "m"}, {"TargetAdress", "a b"}, {"port", "3 260"}, {"TargetName_First", "t u"}},
        ""},
       nullptr},
      {{"remove", "", {{"deviceID", "dev-1"}, {"force", "yes"}}, ""}, nullptr},
      // The plain login's password ends the line, which the server reads to its end as it stands.
      {{"login", "", {{"login", "root"}, {"password", " pass \"word\"\t-x & 'y' "}}, ""}, nullptr},
  };
  for (const Case& c : cases) {
    std::string line;
    std::string name;
    const int result = transform.Transform(BuildXml(c.command), line, name);
    // A built line has no refusal text to look at, so the checks below are skipped for it.
    if (c.reason == nullptr) {
      EXPECT_EQ(result, CLVConnectTransformTo::kDone) << line << " " << transform.GetRefusal();
      continue;
    }
    EXPECT_EQ(result, CLVConnectTransformTo::kRefused) << c.command.command << ": " << line;
    // Here the command must not fall back to its XML text, as it does when the table has no entry,
    // or the refused value would still be sent.
    EXPECT_EQ(line, "") << "nothing may be sent";
    // The reason and the command's name both have to be in the message, and for unquoted blanks
    // the cases also expect the parameter's name in it.
    EXPECT_NE(transform.GetRefusal().find(c.reason), std::string::npos) << transform.GetRefusal();
    EXPECT_NE(transform.GetRefusal().find(c.command.command), std::string::npos);
  }
  std::string line;
  std::string name;
  ASSERT_EQ(transform.Transform(BuildXml({"login", "", {{"login", "o'brien&co"}, {"password", " a \"b\" "}}, ""}),
                                line, name),
            CLVConnectTransformTo::kDone);
  // Two blanks follow the login: one separates the words and the second is the password's first
  // character. The trailing blank is kept as well, so the finished line must not be trimmed. The
  // apostrophe and ampersand come out of the XML unchanged.
  EXPECT_EQ(line, "login o'brien&co  a \"b\" ") << "the password whole, after one separating blank";
  LVCommandBuilder withNul("login");
  // The explicit length is needed, because a string built from the bare literal would stop at the
  // NUL and hold just "a".
  const std::string nul("a\0b", 3);
  EXPECT_THROW(withNul.AddParam("login", nul), xml::XmlError) << "NUL never reaches a command";
  // The exception leaves the builder as it was, with no half-added login element.
  EXPECT_EQ(withNul.GetXml(), R"(<cmd name="login"/>)");
}

// The test mode against the carried tables: every entry, handed exactly the parameters its line
// names, builds; one parameter more fails the build in the mode and is dropped without it.
TEST(CommandLines, EveryEntryUsesTheParametersItsLineNames) {
  // The loop below switches the mode on and off for itself; this object makes sure that the
  // earlier state returns at the end, whichever way the test leaves.
  const TestModeScope scope(true);
  for (const Profile profile : {Profile::kConsole, Profile::kAutomation}) {
    const auto table = CarriedTable(profile == Profile::kConsole ? 285 : 202);
    CLVConnectTransformTo transform(profile, table);
    ASSERT_FALSE(table->Entries().empty());
    for (const auto& listed : table->Entries()) {
      // The automation library may serve a name by an earlier entry: take the one in force.
      const TransformTable::CommandProperties* entry = nullptr;
      // The lookup must succeed before entry is read, hence the fatal check. The entry found may
      // differ from the listed one when a name occurs twice, and the parameters have to come from
      // the one that Transform will use.
      ASSERT_EQ(table->Find(profile, listed->name, listed->moduleId, &entry),
                TransformTable::Lookup::kFound)
          << listed->name;
      // An entry without parts names no parameters, so there is nothing to hand over.
      if (entry->parts.empty()) continue;
      LVCommandBuilder builder(entry->name);
      builder.SetModuleId(entry->moduleId);
      // Several parts may draw on the same parameter, but it must be added once, because a second
      // one of the same name would count as unused. A part without a name takes no parameter at
      // all.
      std::vector<std::string> named;
      for (const auto& part : entry->parts) {
        if (part->name.empty() ||
            std::find(named.begin(), named.end(), part->name) != named.end()) {
          continue;
        }
        named.push_back(part->name);
        // A group part reads item elements, so its value has to go in through GetGroup. The value
        // "v" is not empty and has no blank, quote or leading '-', so it triggers none of the
        // refusals tested above.
        if (part->group) {
          builder.GetGroup(part->name)->AddItem("v");
        } else {
          builder.AddParam(part->name, "v");
        }
      }
      const std::string what = entry->name + ":" + entry->moduleId;
      std::string line;
      std::string name;
      // Set again on each pass, because the end of the previous pass turned the mode off.
      CLVConnectTransformTo::SetUnusedParametersFail(true);
      EXPECT_EQ(transform.Transform(builder.GetXml(), line, name), CLVConnectTransformTo::kDone)
          << what << ": " << transform.GetRefusal();

      // The builder keeps the parameters that just passed, so this extra one is the sole cause of
      // the failure that follows.
      builder.AddParam("notInTheLine", "v");
      EXPECT_EQ(transform.Transform(builder.GetXml(), line, name),
                CLVConnectTransformTo::kUnusedParameter)
          << what;
      // A line that would lose a parameter is withheld entirely, and the refusal names the
      // parameter in single quotes.
      EXPECT_EQ(line, "") << what;
      EXPECT_NE(transform.GetRefusal().find("'notInTheLine'"), std::string::npos) << what;
      // The same XML is run again with only the switch changed, which shows that the failure came
      // from the mode and not from the command.
      CLVConnectTransformTo::SetUnusedParametersFail(false);
      EXPECT_EQ(transform.Transform(builder.GetXml(), line, name), CLVConnectTransformTo::kDone)
          << what << ": without the mode the parameter is left out";
    }
  }
}

// Being used means being matched, not being written: an empty rescan is matched and then left out
// of the line, and it passes. Of two deviceID parameters the line takes one, so the other fails
// the build. An unused pluginname is tolerated as an exception.
TEST(CommandLines, TheTestModeCountsWhatALineTakes) {
  const TestModeScope on(true);
  CLVConnectTransformTo transform(Profile::kConsole, CarriedTable(285));
  struct Case {
    const char* what;
    // Its line stays empty, as this test compares result codes only.
    LineCase command;
    int result;
  } cases[] = {
      {"a parameter found by its name in another case is used",
       {"remove", "", {{"DEVICEID", "d"}, {"force", "no"}}, ""}, CLVConnectTransformTo::kDone},
      {"a second parameter of one name is not",
       {"remove", "", {{"deviceID", "d"}, {"deviceID", "e"}, {"force", "no"}}, ""},
       CLVConnectTransformTo::kUnusedParameter},
      {"a parameter whose part its value leaves out is used",
       {"GetListDevice", "", {{"rescan", ""}}, ""}, CLVConnectTransformTo::kDone},
      {"the plug-in name that a described operation hands every command may go unused",
       {"add", "Vorlanset", {{"pluginname", "Vorlanset"}, {"DeviceName", "d"}, {"fileName", "C:\\d.img"}}, ""},
       CLVConnectTransformTo::kDone},
  };
  for (const Case& c : cases) {
    std::string line;
    std::string name;
    EXPECT_EQ(transform.Transform(BuildXml(c.command), line, name), c.result) << c.what;
  }
}

// The network-boot commands: the parameter that names the element, then every attribute of the
// element in the order the console sends them; the line takes each, in its own order, and loses
// none (the test mode refuses a line that leaves one out).
TEST(CommandLines, NetworkBootCommandsCarryTheirKeyAndEveryAttribute) {
  // With the mode on, an attribute missing from the table's entry fails the build by itself,
  // beside the comparison of the line.
  const TestModeScope on(true);
  CLVConnectTransformTo transform(Profile::kConsole, CarriedTable(285));
  // These attributes follow the command's own parameters in nine of the ten cases, so they are
  // kept once. The blank in "boot server" is allowed because its part is quoted.
  const Params boot = {{"interface", "2130706433"}, {"port", "3260"}, {"proto", "6"}, {"target", "iqn.t"},
                       {"lun", "0"}, {"tftp", "boot server"}, {"bootfile", "gpxe.0"}};
  // Begins with a blank because it is appended straight onto the case's own line.
  const std::string bootLine =
      R"( -interface:"2130706433" -port:"3260" -proto:"6" -target:"iqn.t" -lun:"0" -tftp:"boot server")"
      R"( -bootfile:"gpxe.0")";
  // Takes its list by value, so the shared attributes are appended to a copy and boot stays
  // unchanged for the next case.
  const auto with = [&](Params params) {
    params.insert(params.end(), boot.begin(), boot.end());
    return params;
  };
  // The order in the line comes from the table and not from the XML: SetGlobalPath hands over
  // clients, name, version and is written as name, version, clients. Some inputs are therefore
  // listed in a different order from their line on purpose, and sorting them to match would weaken
  // the check.
  const std::vector<LineCase> cases = {
      {"GetDHCPConfig", "", {{"task", "getcfg"}}, R"(dhcp -task:"getcfg")"},
      {"SetGlobalPath", "", with({{"clients", "3"}, {"name", "boot"}, {"version", "1.0"}}),
       R"(dhcp -cmd:setglobalpath -name:"boot" -version:"1.0" -clients:"3")"},
      {"CreateSubnetwork", "", with({{"netmask", "4294967040"}, {"name", "lab"}, {"gateway", "3232235777"}}),
       R"(dhcp -cmd:addsubnet -name:"lab" -gateway:"3232235777" -netmask:"4294967040")"},
      {"EditSubnetwork", "", with({{"key", "3232235777"}, {"name", "lab"}, {"gateway", "3232235777"},
                                   {"netmask", "4294967040"}}),
       R"(dhcp -cmd:editsubnet -key:"3232235777" -name:"lab" -gateway:"3232235777" -netmask:"4294967040")"},
      {"RemoveSubnetwork", "", with({{"key", "3232235777"}, {"name", "lab"}, {"gateway", "3232235777"},
                                     {"netmask", "4294967040"}}),
       R"(dhcp -cmd:removesubnet -key:"3232235777" -name:"lab" -gateway:"3232235777" -netmask:"4294967040")"},
      {"CreateIpRange", "", with({{"gateway", "3232235777"}, {"lower", "3232235776"}, {"upper", "3232235776"},
                                  {"permission", "0"}}),
       R"(dhcp -cmd:addrange -gateway:"3232235777" -permission:"0" -lower:"3232235776" -upper:"3232235776")"},
      {"RemoveIpRange", "", with({{"gateway", "3232235777"}, {"name", "r"}, {"lower", "1"}, {"upper", "2"},
                                  {"permission", "1"}}),
       R"(dhcp -cmd:removerange -gateway:"3232235777" -permission:"1" -lower:"1" -upper:"2" -name:"r")"},
      {"CreateStaticHost", "", with({{"gateway", "3232235777"}, {"ipaddr", "3232235786"},
                                     {"hwaddr", "00:0A:0B:0C:0D:0E"}, {"name", "pc"}}),
       R"(dhcp -cmd:addhost -gateway:"3232235777" -name:"pc" -ipaddr:"3232235786" -hwaddr:"00:0A:0B:0C:0D:0E")"},
      {"EditStaticHost", "", with({{"gateway", "3232235777"}, {"name", "pc"}, {"ipaddr", "3232235786"},
                                   {"hwaddr", "00:0A:0B:0C:0D:0E"}}),
       R"(dhcp -cmd:edithost -gateway:"3232235777" -name:"pc" -ipaddr:"3232235786" -hwaddr:"00:0A:0B:0C:0D:0E")"},
      {"RemoveStaticHost", "", with({{"gateway", "3232235777"}, {"name", "pc"}, {"ipaddr", "3232235786"},
                                     {"hwaddr", "00:0A:0B:0C:0D:0E"}}),
       R"(dhcp -cmd:removehost -gateway:"3232235777" -name:"pc" -ipaddr:"3232235786" -hwaddr:"00:0A:0B:0C:0D:0E")"},
  };
  for (const LineCase& c : cases) {
    std::string line;
    std::string name;
    EXPECT_EQ(transform.Transform(BuildXml(c), line, name), CLVConnectTransformTo::kDone)
        << c.command << " " << transform.GetRefusal();
    // Wrapping the name in a string_view compares the characters; two plain char pointers would
    // compare addresses. GetDHCPConfig is the one command here that has just its task and no boot
    // attributes.
    const bool carriesBoot = std::string_view(c.command) != "GetDHCPConfig";
    EXPECT_EQ(line, std::string(c.line) + (carriesBoot ? bootLine : "")) << c.command;
  }
}

}  // namespace

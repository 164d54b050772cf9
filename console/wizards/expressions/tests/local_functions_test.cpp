// The functions that work from their arguments, the context and this machine alone: a table of
// calls with their values, the identifiers' forms, and the console settings they read.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "console/model/configuration_manager.h"
#include "console/services/options/options_connections.h"
#include "console/wizards/expressions/tests/expression_test_support.h"
#include "foundation/text/number_text.h"

namespace {

using expressions_testing::Evaluated;

class LocalFunctionsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { expressions_testing::PrepareConsole(); }
  void SetUp() override {
    context_.SetParameterValue("CurrentHostName", "Storage-1");
    context_.SetParameterValue("CurrentHostIP", "10.0.0.7");
  }
  std::string Call(const std::string& call) { return Evaluated("[=" + call + "=]", &context_); }
  WizardExecutionContext context_;
};

TEST_F(LocalFunctionsTest, TextsNamesAndPaths) {
  const struct {
    const char* call;
    const char* value;
  } cases[] = {
      {"lowcase()", ""},
      {"lowcase(AbC)", "abc"},
      {"strAppend()", ""},
      {"strAppend(a, b)", "a b"},
      {"getFileExtension(C:\\a.b\\file)", "b\\file"},
      {"getFileExtension(file)", ""},
      {"getFileExtension(disk.img)", "img"},
      {"getMakeInterfases(#p2=a;#p1=b)", "#p1=b"},
      {"getMakeInterfases(#p1=a;#p2=b)", "#p1=a"},
      {"getMakeInterfases(#p2=a)", "#p2=a"},
      {"cloneParamsName(0,v)", "#p1=v"},
      {"cloneParamsName(1,x)", "#p1=x;#p2=x"},
      {"cloneParamsName(-1,x)", ""},
      {"cloneParamsName(2147483647,x)", ""},  // not billions of entries
      {"PathAppend([''],x)", "x"},
      {"PathAppend(C:\\,x)", "C:\\x"},
      {"PathAppend(C:\\img,x)", "C:\\img\\x"},
      {"makeFileFullPath(D:\\img,disk,.img)", "D:\\img\\disk.img"},
      {"makeFileFullPath(D:\\img,disk.img,.img)", "D:\\img\\disk.img"},
      {"convertFullPathToFolderPath(D:\\img\\disk.img)", "D:\\img"},
      {"convertFullPathToFolderPath(disk.img)", ""},
      {"getDiskLetter(D:\\img)", "D"},
      {"getDiskLetter(host:D:\\img,host)", "D"},
      {"getDiskLetter([''])", ""},
      {"getDiskLetter(ab,abcdef)", ""},
      {"generateDeviceStorageHeaderName(a)", ""},
      {"generateDeviceStorageHeaderName(a,b)", "DefaultHeaderPath\\a-b.lvdsk"},
      {"generateDeviceStorageHeaderName(a,b,D:\\h)", "D:\\h\\a-b.lvdsk"},
      {"generateDeviceStorageHeaderName(a,b,D:\\h\\)", "D:\\h\\a-b.lvdsk"},
      {"generateDeviceStorageHeaderName(a,b,[''])", "a-b.lvdsk"},
      {"generateReplicationFileName(a,b,c)", ""},
      {"generateReplicationFileName([''],a,b,c)", "a-b.c"},
      {"generateReplicationFileName(D:\\r,a,b,c)", "D:\\r\\a-b.c"},
      {"generateReplicationTargetAlias(x)", "Replica"},
      {"generateReplicationTargetAlias(x,disk)", "diskReplica"},
      {"normalizeForTargetName()", ""},
      {"normalizeForTargetName(My Disk_1)", "mydisk-1"},
      {"generateTargetName(Disk 1)", "iqn.2026-12.local.lumivane:storage-1-disk1"},
      {"generateTargetName(d,Other)", "iqn.2026-12.local.lumivane:other-d"},
      {"encodeBase64(abc)", "0bYWJj"},
      {"encodeBase64([''])", "0b"},
      {"dencodeBase64(0bYWJj)", "abc"},
      {"dencodeBase64(0bYWI=)", "ab"},
      {"dencodeBase64(0b)", ""},
      {"dencodeBase64(0bAGFi)", ""},  // a zero byte ends the text
  };
  for (const auto& c : cases) EXPECT_EQ(Call(c.call), c.value) << c.call;
}

TEST_F(LocalFunctionsTest, NumbersAndSizes) {
  const struct {
    const char* call;
    const char* value;
  } cases[] = {
      {"SUM()", "0"},
      {"SUM(1, 2)", "3"},
      {"SUM(1,x)", "1"},
      {"SUM(18446744073709551615,2)", "1"},  // wraps
      {"MULTIPLICATION()", "0"},
      {"MULTIPLICATION(3,4,5)", "60"},
      {"SUBSTR(10,3,4)", "3"},
      {"SUBSTR(3,5)", "0"},
      {"SUBSTR(5,5)", "0"},
      {"SUBSTR(7)", "7"},
      {"getAvailableCacheSize(1000)", "750"},
      {"getAvailableCacheSize(3)", "2"},
      {"evalDDDiskMaxStorageSize(0)", "1073741824"},
      {"evalDDDiskMaxStorageSize([''])", "1073741824"},
      {"evalDDDiskMaxStorageSize(1024)", "4194304"},
      {"evalDDDiskMaxStorageSize(1048576)", "4294967296"},  // beyond 32 bits, computed in 64
      {"evalDDDiskMaxStorageSize(-512)", "17592183947264"},  // read as unsigned 32 bits
      {"convertSize(1,gb)", "0"},
      {"convertSize(2,gb,mb)", "2048"},
      {"convertSize(1536,mb,gb)", "1"},
      {"convertSize(1013,kb,mb)", "0"},
      {"convertSize(1014,kb,mb)", "1"},
      {"convertSize(5,x,mb)", "5"},
      {"convertSize(16777216,tb,b)", ""},       // 2^64 bytes do not fit
      {"convertSize(16777215,tb,b)", "18446742974197923840"},
      {"convertSize(30000000000,b,kb)", "29296875"},
      {"transformLowHighSize(0,1)", "4096"},
      {"transformLowHighSize([''],1)", "0"},
      {"transformLowHighSize(,1)", "0"},
      {"transformLowHighSize(1048576,0)", "1"},
      {"transformLowHighSize(0,4294967295)", "17592186040320"},
      {"roundUpSize(1048576)", "1048576"},
      {"roundUpSize(1048577)", "1048576"},
      {"roundUpSize(1100000)", "2097152"},
      {"roundUpSize(0)", "0"},
      {"convertSizeWithExtension(500)", "500 MB"},
      {"convertSizeWithExtension(1500)", "1.47 GB"},
      {"convertSizeWithExtension(2097152)", "2 TB"},
      {"convertSizeWithExtension()", "convertSizeWithExtension()"},
  };
  for (const auto& c : cases) EXPECT_EQ(Call(c.call), c.value) << c.call;
}

TEST_F(LocalFunctionsTest, AluaTexts) {
  const struct {
    const char* call;
    const char* value;
  } cases[] = {
      {"generateALUASettingsStr()", "ALUA preferred"},
      {"generateALUASettingsStr(a,b)", "ALUA preferred"},
      {"generateALUASettingsStr(a;b,1;2,;,c,1)", "ALUA preferred a, c"},
      {"generateALUASettingsStr(a;b,2;2,;,c,2)", "ALUA preferred "},
      {"generateALUASettingsStr(a;b,1,;,c,1)", "ALUA preferred "},  // lists of other lengths
      {"generateALUASettingsParam(a,b,c,d)", ""},
      {"generateALUASettingsParam(x;y,2;1,1;2,;,-,3,1)", "1,0,0"},
      {"generateALUASettingsParam(x;y,0x10;010,2;1,;,-,3,2)", "1,0,1"},  // ids 3, 8, 16
      {"generateALUASettingsParam(x,1;2,1;2,;,-,1,1)", "0"},              // lengths differ
      {"generateALUASettingsParam(x;y,5;5,2;1,;,-,1,1)", "0,0"},          // a later id wins
  };
  for (const auto& c : cases) EXPECT_EQ(Call(c.call), c.value) << c.call;
}

TEST_F(LocalFunctionsTest, IdentifiersAndSettings) {
  const std::regex guid("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");
  const std::string serial = Call("generateDeviceSerialID()");
  EXPECT_TRUE(std::regex_match(serial, guid)) << serial;
  EXPECT_TRUE(std::regex_match(Call("generateGUID()"), guid));
  EXPECT_NE(Call("generateGUID()"), Call("generateGUID()"));
  EXPECT_TRUE(std::regex_match(Call("generateUniqueFileName()"), std::regex("[0-9a-f]{32}")));
  const std::string local = Call("getLocalIP()");
  EXPECT_NE(local, "127.0.0.1");
  EXPECT_NE(local, "0.0.0.0");
  EXPECT_EQ(Call("getDefaultPassword()"),
            GetConfigurationManager().GetConnectionsOptions().GetDefaultPassword());
  const ConfigurationManager& configuration = GetConfigurationManager();
  const std::string setup = configuration.IsOrbenilInstallerExist(false) ? configuration.GetBackupInstallerPath(false)
                            : configuration.IsOrbenilInstallerExist(true) ? configuration.GetBackupInstallerPath(true)
                                                                           : std::string();
  EXPECT_EQ(Call("getOrbenilSetupPath()"), setup);
}

}  // namespace

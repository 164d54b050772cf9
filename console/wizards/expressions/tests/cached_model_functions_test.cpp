// The functions that answer from the console's cached model of the server: the devices and
// options the last refresh stored in the console's connection, and no connection at all.
#include <gtest/gtest.h>

#include <string>

#include "console/model/advanced_server_options.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/device_info.h"
#include "console/model/device_types_registry.h"
#include "console/model/lumivane_products_registry.h"
#include "console/wizards/expressions/tests/expression_test_support.h"
#include "foundation/values/host_id/host_id.h"

namespace {

using expressions_testing::Evaluated;
using expressions_testing::kAdmittedModule;

constexpr char kAddress[] = "127.0.0.1";
constexpr char kPort[] = "3999";  // nothing listens: no command may be sent

std::string DeviceRecord(const std::string& name, const std::string& type, const std::string& more) {
  return "<Device><DeviceName>" + name + "</DeviceName><DeviceType>" + type + "</DeviceType>" + more +
         "</Device>";
}

class CachedModelFunctionsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    expressions_testing::PrepareConsole();
    ASSERT_EQ(GetLumivaneProductsRegistry().LoadProducts(), LumivaneProductsRegistry::kLoaded);
  }
  void SetUp() override {
    FreeDeviceTypesRegistry();
    GetDeviceTypesRegistry().AddDeviceType(
        SharedPtr<DeviceInfo>(new DeviceInfo("T", 0, "TypeT", "1", {}, "T", false)), kAdmittedModule);
    GetDeviceTypesRegistry().AddDeviceType(
        SharedPtr<DeviceInfo>(new DeviceInfo("lsfs", 0, "LSFS", "2", {}, "LSFS", false)), kAdmittedModule);
    context_.SetParameterValue("CurrentHostIP", kAddress);
    context_.SetParameterValue("CurrentHostPort", kPort);
  }
  void TearDown() override {
    GetConnectionsStorage().RemoveConnection(host_);
    FreeDeviceTypesRegistry();
  }
  SharedPtr<Connection> Connect() {
    EXPECT_TRUE(GetConnectionsStorage().AddConnection(host_, {}, "root", {}, false));
    return GetConnectionsStorage().FindConnection(host_);
  }
  std::string Call(const std::string& call) { return Evaluated("[=" + call + "=]", &context_); }

  HostID host_{kAddress, kPort};
  WizardExecutionContext context_;
};

TEST_F(CachedModelFunctionsTest, WithoutAConnectionTheDefaultsAnswer) {
  EXPECT_EQ(Call("generateHATargetAlias(T)"), "ha1");
  EXPECT_EQ(Call("getStoragePoolPath()"), "");
  EXPECT_EQ(Call("getDeduplicationBasesQty()"), "0");
  EXPECT_EQ(Call("isHeaderFileUsed(x)"), "Undefined");
  EXPECT_EQ(Call("isHeaderFileUsed()"), "") << "the path is needed";
}

TEST_F(CachedModelFunctionsTest, TheCachedDevicesAndOptionsAnswer) {
  const SharedPtr<Connection> connection = Connect();
  ASSERT_NE(connection.Get(), nullptr);
  connection->SetDevices(
      "<response>" + DeviceRecord("T2", "TypeT", "") + DeviceRecord("T10", "TypeT", "") +
      DeviceRecord("T99", "LSFS", "") +
      DeviceRecord("d1", "LSFS", "<DeduplicationEnabled>yes</DeduplicationEnabled><DataPath>C:\\a</DataPath>") +
      DeviceRecord("d2", "LSFS", "<DeduplicationEnabled>yes</DeduplicationEnabled><DataPath>C:\\a</DataPath>") +
      DeviceRecord("d3", "LSFS", "<DeduplicationEnabled>yes</DeduplicationEnabled><DataPath>C:\\b</DataPath>") +
      DeviceRecord("d4", "LSFS", "<DeduplicationEnabled>Yes</DeduplicationEnabled><DataPath>C:\\c</DataPath>") +
      DeviceRecord("h1", "TypeT", "<DeviceHeaderPath>C:\\h\\h1.lvdsk</DeviceHeaderPath>") + "</response>");
  connection->GetAdvancedServerOptions()->SetDefaultStoragePoolPath("D:\\pool");
  EXPECT_EQ(Call("generateHATargetAlias(T)"), "ha11");
  EXPECT_EQ(Call("generateHATargetAlias(T,ignored)"), "ha11");
  EXPECT_EQ(Call("generateHATargetAlias(t)"), "ha1") << "the type's symbolic name is compared exactly";
  EXPECT_EQ(Call("getStoragePoolPath()"), "D:\\pool");
  EXPECT_EQ(Call("getDeduplicationBasesQty()"), "2") << "two data paths; \"Yes\" is not \"yes\"";
  EXPECT_EQ(Call("isHeaderFileUsed(C:\\h\\h1.lvdsk)"), "Yes");
  EXPECT_EQ(Call("isHeaderFileUsed(c:\\h\\h1.lvdsk)"), "No");

  // The pool path and the HA alias need the address and port of the context.
  context_.SetParameterValue("CurrentHostPort", "");
  EXPECT_EQ(Call("getStoragePoolPath()"), "");
  EXPECT_EQ(Call("generateHATargetAlias(T)"), "ha1");
}

}  // namespace

// The model as a live storage service fills it: the service's greeting names its product and
// version, and the targets, devices and initiators that the test made through the facade come
// back through the model's readers with their LUNs and types.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/model/device.h"
#include "console/model/device_types_registry.h"
#include "console/model/iconnection.h"
#include "console/model/lumivane_product_descriptor.h"
#include "console/model/lumivane_products_registry.h"
#include "console/model/target.h"
#include "console/model/testing/image_file_device.h"
#include "console/model/testing/logged_in_node.h"
#include "console/model/testing/targets_connection.h"
#include "control_client/command_builder.h"
#include "control_client/command_transform.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "foundation/text/number_text.h"
#include "foundation/values/host_id/host_id.h"
#include "foundation/xml/document.h"
#include "foundation/xml/element.h"
#include "foundation/xml/node_list.h"
#include "platform/os/tests/temp_folder.h"
#include "platform/storage_service/e2e/tests/iscsi_session.h"
#include "platform/storage_service/node/storage_node.h"

namespace {

// The names are shared by the calls that make the objects and the checks that read them back. The
// checks expect the number 1 from "imagefile1" and the registered "imagefile" type for that
// device.
constexpr char kTarget[] = "iqn.2026-12.local.lumivane:model";
constexpr char kDevice[] = "imagefile1";
constexpr char kInitiator[] = "iqn.2026-12.local.lumivane:model-initiator";

// The record elements of a reply body, in document order.
std::vector<xml::XmlElement> Records(const std::string& body, const char* name, xml::XmlDocument& document) {
  // A body that does not parse gives an empty list, so the callers' count and null checks report
  // it with the reply text. The document belongs to the caller, who keeps it in scope while
  // walking the elements.
  std::vector<xml::XmlElement> records;
  document.Create();
  if (!document.LoadXml(body)) return records;
  const xml::XmlNodeList list = document.GetChild("response").GetChildren(name);
  for (int i = 0; i < list.GetCount(); ++i) records.push_back(list.GetItem(i));
  return records;
}

class ModelFromServiceTest : public ::testing::Test {
 protected:
  // The command table is process-wide, so one load before the first test serves the whole suite.
  static void SetUpTestSuite() { CLVConnectTransformTo::LoadTable(); }
  void SetUp() override {
    // The registries are process-wide too: both are emptied before use so that nothing left by an
    // earlier test is counted. The products must be loaded before a test parses the greeting
    // against them.
    ReleaseLumivaneProductsRegistry();
    ASSERT_EQ(GetLumivaneProductsRegistry().LoadProducts(), LumivaneProductsRegistry::kLoaded);
    FreeDeviceTypesRegistry();
    LumivaneFacade::Initialise(Profile::kConsole);
    ASSERT_TRUE(
        console_testing::StartLoggedInNode(data_.path(), node_, host_, nullptr, &greeting_));
  }
  void TearDown() override {
    // The facade shuts down while the node is still running, then the node stops, and the
    // registries go last. TearDown also runs after a failed SetUp, when node_ may still be null;
    // reset accepts that.
    LumivaneFacade::Shutdown();
    node_.reset();
    FreeDeviceTypesRegistry();
    ReleaseLumivaneProductsRegistry();
  }

  // Declared before node_ and therefore destroyed after it: the folder must outlast the node that
  // was started on its path.
  os::testing::TempFolder data_;
  std::unique_ptr<storage_service::StorageNode> node_;
  HostID host_;
  std::string greeting_;
};

// Parses the greeting kept by SetUp, then asks the running service for the same facts through the
// facade, so the parsed version and the reported one are checked against each other's expected
// value.
TEST_F(ModelFromServiceTest, TheGreetingNamesTheDefaultProductAtVersionEight) {
  const SharedPtr<LumivaneProductDescriptor> product = LumivaneProductDescriptor::ParseIdentification(greeting_);
  EXPECT_EQ(product->GetProductName(), LumivaneProductsRegistry::kDefaultProductName) << greeting_;
  EXPECT_EQ(product->GetVersionMajor(), 8);
  EXPECT_EQ(product->GetVersionMinor(), 0);
  EXPECT_EQ(product->GetPlatform(), "Linux");
  EXPECT_TRUE(product->IsValid());
  // A new channel's greeting carries the OK status that the operations check.
  CLVResponse response;
  unsigned channel = 0;
  // Two checks go with a facade call: the returned 0 covers the call itself, and IsOK covers the
  // status carried in the response.
  ASSERT_EQ(LumivaneFacade::OpenChannel(host_, &response, &channel), 0);
  EXPECT_TRUE(response.IsOK()) << response.GetCode();
  ASSERT_EQ(LumivaneFacade::GetServerInformation(host_, &response, 0), 0);
  // rfind with position 0 matches only at the start: "8.0.1" gives 0 and passes, while "18.0"
  // gives npos and fails.
  EXPECT_EQ(response.GetParam("ServerVersion").rfind("8.0", 0), 0u) << response.GetXmlText();
  EXPECT_GT(StrToUInt64(response.GetParam("RAMAvailable")), 0u) << "the memory free for devices kept in it";
  // The service serves its targets itself: the initiator driver never needs installing.
  CLVResponse driver;
  ASSERT_EQ(LumivaneFacade::SendCommand(host_, &driver, LVCommandBuilder("checkIsDravolinDriverInstalled").GetXml()), 0);
  ASSERT_TRUE(driver.IsOK()) << driver.GetDescription();
  EXPECT_EQ(driver.GetParam("IsDravolinDriverInstalled"), "Yes") << driver.GetXmlText();
  EXPECT_EQ(driver.GetParam("OperationId"), "") << "no installation was started";
}

TEST_F(ModelFromServiceTest, TargetsDevicesAndInitiatorsComeBackThroughTheReaders) {
  // The type is registered before any device is read, because the check on GetDeviceInfo further
  // down compares pointers: the device must refer to this very object, not to an equal copy.
  SharedPtr<DeviceInfo> imageType(new DeviceInfo("imagefile", 0, "Vorlanset", "1", {}, "Image file", false));
  GetDeviceTypesRegistry().AddDeviceType(imageType, 1);

  // The device and the target are both made before AddDeviceToTarget, which refers to each by
  // name.
  ASSERT_TRUE(console_testing::AddImageFileDevice(host_, kDevice, "C:\\model.img", 8));
  CLVResponse response;
  ASSERT_EQ(LumivaneFacade::AddTarget(host_, &response, kTarget, "model", false, "", 0), 0);
  ASSERT_TRUE(response.IsOK()) << response.GetDescription();
  ASSERT_EQ(LumivaneFacade::AddDeviceToTarget(host_, &response, kTarget, kDevice, 0), 0);
  ASSERT_TRUE(response.IsOK()) << response.GetDescription();

  console_testing::TargetsConnection connection;
  ASSERT_EQ(LumivaneFacade::GetListTargets(host_, &response, 0), 0);
  xml::XmlDocument targets;
  // The targets go into the connection before any device is read, since CreateDeviceFromXml is
  // handed that connection. An element that gives no target is skipped here and would show up as a
  // null `made` below.
  for (const xml::XmlElement& element : Records(response.GetXmlText(), "Target", targets)) {
    const SharedPtr<Target> target = CreateTargetFromXml(element);
    if (target.Get() != nullptr) connection.targets.push_back(target);
  }
  SharedPtr<Target> made;
  for (const SharedPtr<Target>& target : connection.targets) {
    if (target->IsNamed(kTarget)) made = target;
  }
  // A fatal check, because everything after it dereferences `made`.
  ASSERT_NE(made.Get(), nullptr) << response.GetXmlText();
  EXPECT_EQ(made->GetAlias(), "model");
  EXPECT_FALSE(made->IsClustered());

  ASSERT_EQ(LumivaneFacade::GetListDevice(host_, &response, false, 0), 0);
  xml::XmlDocument devices;
  std::vector<SharedPtr<Device>> read;
  for (const xml::XmlElement& element : Records(response.GetXmlText(), "Device", devices)) {
    const SharedPtr<Device> one = CreateDeviceFromXml(element, &connection);
    if (one.Get() != nullptr) read.push_back(one);
  }
  // Two records are expected although the test needs only one of them, so the loop below picks its
  // device by name.
  ASSERT_EQ(read.size(), 2u) << response.GetXmlText();
  for (const SharedPtr<Device>& one : read) {
    if (one->GetDeviceName() != kDevice) continue;
    // These values are checked before made->AddDevice runs, so they come from the record and the
    // connection alone and not from attaching the device by hand.
    EXPECT_EQ(one->GetTargetName(), kTarget) << one->GetDeviceName();
    EXPECT_EQ(one->GetDeviceInfo().Get(), imageType.Get()) << one->GetDeviceType();
    EXPECT_EQ(one->GetLun(), "0") << made->GetLunsText() << " / " << made->GetDevicesText();
    EXPECT_EQ(one->GetNameNumber(), 1);
    // The device is attached first and its state worked out afterwards, so that UpdateState sees
    // it on its target.
    made->AddDevice(one);
    one->UpdateState();
    EXPECT_EQ(one->GetStateKind(), 0) << "attached and in state 0";
  }
  // This also proves that the loop found kDevice: had each name been skipped, the count would be 0
  // and the checks inside would have passed unseen.
  EXPECT_EQ(made->GetDeviceCount(), 1);

  // An initiator logged in to the target is listed by the target's statistic.
  storage_service::e2e::IscsiSession session;
  std::string error;
  // The session is a local that lives to the end of the test, so the initiator is still logged in
  // when the statistic is fetched.
  ASSERT_TRUE(session.Connect(node_->iscsi_port(), kTarget, kInitiator, &error)) << error;
  ASSERT_EQ(LumivaneFacade::GetTargetStatistic(host_, &response, kTarget), 0);
  made->LoadInitiators(response.GetXmlText());
  // Fatal, because the next line indexes the first initiator.
  ASSERT_EQ(made->GetInitiators()->size(), 1u) << response.GetXmlText();
  EXPECT_TRUE((*made->GetInitiators())[0]->IsNamed(kInitiator));
}

}  // namespace

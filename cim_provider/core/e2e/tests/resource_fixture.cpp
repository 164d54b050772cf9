#include "cim_provider/core/e2e/tests/resource_fixture.h"

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/com/bstr.h"
#include "platform/com/runtime.h"
#include "platform/com/variant.h"
#include "platform/storage_service/e2e/tests/iscsi_session.h"
#include "provider_config/configuration_manager.h"
#include "tests/support/provider_config/provider_configuration.h"

namespace cim_provider_e2e {
namespace {

constexpr uint32_t kHourMs = 3600000;

}  // namespace

std::unique_ptr<com::testing::RegisteredHive> ResourceOnService::hive_;

void ResourceOnService::SetUpTestSuite() {
  hive_ = std::make_unique<com::testing::RegisteredHive>();
  ASSERT_EQ(hive_->Register(com::testing::RegisteredHive::LibraryPath("LumivaneX.so")), 0);
}

void ResourceOnService::TearDownTestSuite() { hive_.reset(); }

void ResourceOnService::SetUp() {
  // No start-up pause; the refresh thread's pause outlasts the test.
  ASSERT_TRUE(test_support::SetProviderTimings(0, kHourMs));
  std::filesystem::create_directories(HostFolder("images"));
  ASSERT_NO_FATAL_FAILURE(StartService());

  test_support::ProviderServiceSettings service;
  service.host = kSystem;
  service.port = ports_.control;
  service.address = ports_.address;
  service.password = ports_.password;
  ASSERT_TRUE(test_support::WriteProviderConfiguration(home_.folder().Path(ConfigurationManager::kConfigFileName),
                                                       service));

  resource_ = std::make_unique<cimple::Resource>();
  resource_->StopBeforeUnload();
  // The descriptions as the test gives them, nameless ones included (a file would drop those).
  LVStorageSettings& loaded = ConfigurationManager::GetInstance()->m_settings;
  loaded.ConcretePools.clear();
  for (const PoolDescription& description : Pools()) {
    auto pool = std::make_unique<LVStorageConcretePool>();
    if (!description.name.empty()) pool->SetParameter("name", description.name);
    if (!description.path.empty()) pool->SetParameter("path", description.path);
    if (!description.type.empty()) pool->SetParameter("type", description.type);
    loaded.AddConcretePool(std::move(pool));
  }

  control_ = std::make_unique<test_support::ControlLineSession>();
  std::string error;
  ASSERT_TRUE(control_->Login(ports_.address, ports_.control, ports_.password, &error)) << error;
}

void ResourceOnService::TearDown() {
  if (observer_) observer_->Disconnect();
  observer_.Reset();
  resource_.reset();
  control_.reset();
  CoFreeUnusedLibraries();
  if (service_.IsRunning()) service_.Stop(SIGTERM);
}

void ResourceOnService::Pass() {
  cimple::RefreshLockWriteGuard guard(&resource_->m_RefreshLock);
  resource_->ClearMemory(true);
  ASSERT_TRUE(resource_->ConnectToServer()) << LogText();
  resource_->AddStorageSystem(kSystem);
  resource_->DisconnectFromServer();
}

void ResourceOnService::StartService() {
  // A restart comes back on the ports of the first start, where the configuration points.
  std::string error;
  ASSERT_TRUE(test_support::StartLoopbackService(service_, data_.path(), &ports_, &error)) << error;
}

void ResourceOnService::StopService() { service_.Stop(SIGKILL); }

std::string ResourceOnService::Line(const std::string& line) { return control_->Line(line); }

void ResourceOnService::MakeImageDevice(const std::string& name, unsigned mib, const std::string& target) {
  const std::string file = "C:\\images\\" + name + ".img";
  EXPECT_NE(Line("control Vorlanset -CreateImage:\"" + file + "\" -Size:\"" + std::to_string(mib) + "\"")
                .find("Completed"),
            std::string::npos);
  const std::string reply = Line("add " + name + (target.empty() ? "" : " " + target) + " -file:\"" + file + "\"");
  EXPECT_EQ(reply.rfind("200", 0), 0u) << reply;
}

void ResourceOnService::MakeMirroredDevice(const std::string& name, const std::string& target,
                                           const std::string& nodes) {
  const std::string image = "images\\" + name + ".img";
  EXPECT_NE(Line("control Duplane -CreateImage:\"" + image + "\" -Size:\"4\"").find("CreateImage=Completed"),
            std::string::npos);
  EXPECT_NE(Line("control Duplane -CreateHeader:\"\" -DeviceHeaderPath:\"" + image + "\" -file:\"C:\\" + image +
                 "\" -size:\"4\" -name:\"" + name + "\" " + nodes)
                .find("CreateHeader=Completed"),
            std::string::npos);
  const std::string reply = Line("add " + name + " " + target + " -module:\"Du Plane\" -file:\"" + image + "\"");
  EXPECT_EQ(reply.rfind("200", 0), 0u) << reply;
}

com::Ptr<ILumivaneServer> ResourceOnService::ConnectedServer(const std::string& address, uint16_t port,
                                                            const std::string& password) {
  com::Ptr<ILumivaneX> root;
  EXPECT_EQ(CoCreateInstance(CLSID_LumivaneX, nullptr, CLSCTX_ALL, IID_ILumivaneX, root.OutVoid()), S_OK);
  const com::Bstr host(address);
  com::Ptr<ILumivaneServer> server;
  EXPECT_EQ(root->CreateServer(host.get(), port, server.Out()), S_OK);
  com::Ptr<IAuthentificationInfo> credentials;
  server->get_AuthentificationInfo(credentials.Out());
  const com::Bstr login("root");
  const com::Bstr secret(password);
  credentials->put_Login(login.get());
  credentials->put_Password(secret.get());
  credentials->put_IsChap(VARIANT_FALSE);
  EXPECT_EQ(server->Connect(), S_OK);
  return server;
}

com::Ptr<ILumivaneServer> ResourceOnService::Observer() {
  if (!observer_) observer_ = ConnectedServer(ports_.address, ports_.control, ports_.password);
  EXPECT_EQ(observer_->Refresh(), S_OK);
  return observer_;
}

com::Ptr<IDevice> ResourceOnService::DeviceNamed(const std::string& name) {
  com::Ptr<IDevices> devices;
  EXPECT_EQ(Observer()->get_Devices(devices.Out()), S_OK);
  LONG count = 0;
  devices->get_Count(&count);
  for (LONG i = 0; i < count; ++i) {
    com::Variant item;
    devices->Item(com::Variant::Int32(i).get()[0], item.Out());
    com::Ptr<IDevice> device;
    if (item->vt == VT_DISPATCH) item->pdispVal->QueryInterface(IID_IDevice, device.OutVoid());
    BSTR text = nullptr;
    if (device && device->get_Name(&text) == S_OK && com::Bstr::Adopt(text).Utf8() == name) return device;
  }
  return {};
}

bool ResourceOnService::ReadsFirstBlock(const std::string& target) {
  storage_service::e2e::IscsiSession session;
  std::string error;
  std::vector<uint8_t> block;
  return session.Connect(ports_.iscsi, target, "iqn.2026-12.local.lumivane:provider-test", &error, nullptr,
                         ports_.address) &&
         session.Read(0, 512, &block);
}

bool ResourceOnService::LogsIn(const std::string& target) {
  storage_service::e2e::IscsiSession session;
  std::string error;
  return session.Connect(ports_.iscsi, target, "iqn.2026-12.local.lumivane:provider-test", &error, nullptr,
                         ports_.address);
}

std::string ResourceOnService::LogText() const {
  std::ifstream file(home_.LogPath());
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string ResourceOnService::HostFolder(const std::string& relative) const {
  return data_.Path("volumes/C/" + relative);
}

}  // namespace cim_provider_e2e

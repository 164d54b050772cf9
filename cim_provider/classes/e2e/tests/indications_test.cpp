// The four indication providers as the CIM server uses them: LumivaneProvider loaded into the
// test's process through the framework's catalogue, each provider enabled with a recording
// receiver, the refresh thread on a manual clock so that the test starts every pass, and the
// storage service on loopback changed between passes. The first pass that reaches the server
// gives one creation per system, pool and volume; a grown volume a modification with its
// previous instance; a removed device a deletion; an alert subscription alone keeps the module
// loaded. And the same module running out of memory in one request or one pass.

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "build_tree_paths.h"
#include "tests/support/failing_allocation/failing_allocation.h"
#include "platform/cim/framework/catalogue.h"
#include "platform/cim/framework/feature_text.h"
#include "platform/cim/framework/handlers.h"
#include "platform/cim/framework/provider_adapter.h"
#include "platform/cim/framework/registration.h"
#include "platform/cim/framework/status.h"
#include "platform/com/testing/registered_hive.h"
#include "platform/os/clock.h"
#include "platform/os/dynamic_library.h"
#include "provider_config/configuration_manager.h"
#include "tests/support/child_process.h"
#include "tests/support/control_line/control_line_session.h"
#include "tests/support/file_lines.h"
#include "tests/support/loopback_service.h"
#include "tests/support/provider_config/provider_configuration.h"
#include "tests/support/provider_module_home.h"
#include "tests/support/temporary_folder.h"

namespace cimple {
namespace {

constexpr uint32_t kRefreshPeriodMs = 30'000;
constexpr int kWaitMs = 60'000;
constexpr char kPassEnd[] = "RefreshThread()--after mutex";

// What one subscription received, as the class name and key of its source instance.
class Recorder : public Indication_Receiver {
 public:
  ~Recorder() override {
    for (Instance* i : received_) destroy(i);
  }
  void receive(Instance* instance) override {
    std::lock_guard<std::mutex> lock(mutex_);
    received_.push_back(instance);
  }
  void subscription_ended() override {}

  // "Class:key" of the source instance of each indication so far, then forgets them.
  std::vector<std::string> Take(std::vector<std::string>* previous = nullptr) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> sources;
    for (Instance* i : received_) {
      sources.push_back(Named(Embedded(i, "SourceInstance")));
      if (previous) previous->push_back(Text(Embedded(i, "PreviousInstance"), "NumberOfBlocks"));
      EXPECT_NE(Text(i, "SourceInstanceModelPath").find("/root/lumivane/"), std::string::npos);
      destroy(i);
    }
    received_.clear();
    return sources;
  }

  static Instance* Embedded(const Instance* i, const char* name) {
    const Meta_Feature* f = find_feature(i->meta_class, name);
    return f ? instance_of(i, f) : nullptr;
  }
  static std::string Text(const Instance* i, const char* name) {
    const Meta_Feature* f = i ? find_feature(i->meta_class, name) : nullptr;
    std::vector<std::string> texts;
    if (!f || !value_texts(i, f, &texts) || texts.empty()) return "<none>";
    return texts[0];
  }
  static std::string Named(const Instance* source) {
    if (!source) return "<no source>";
    const std::string name = source->meta_class->name;
    if (name == "LUMIVANE_StorageVolume") return name + ":" + Text(source, "DeviceID");
    if (name == "LUMIVANE_ConcretePool") return name + ":" + Text(source, "InstanceID");
    return name + ":" + Text(source, "Name");
  }

 private:
  std::mutex mutex_;
  std::vector<Instance*> received_;
};

class ModuleIndications : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(hive_.Register(com::testing::RegisteredHive::LibraryPath("LumivaneX.so")), 0);
    ASSERT_TRUE(test_support::SetProviderTimings(0, kRefreshPeriodMs));
    std::filesystem::create_directories(data_.Path("volumes/C/images"));
    // The first start makes the password; the service is away while the module loads, so its
    // first pass finds nothing and the passes the test starts report everything.
    ASSERT_NO_FATAL_FAILURE(StartService());
    service_.Stop(SIGTERM);
    ASSERT_TRUE(test_support::WriteProviderConfiguration(
        home_.folder().Path(ConfigurationManager::kConfigFileName),
        {"Node_A1", ports_.control, ports_.password, 3, true, "C:\\images", {}, ports_.address}));

    override_ = std::make_unique<os::ScopedClockOverride>(clock_);
    ASSERT_EQ(library_.Open(LUMIVANE_BINARY_DIR "/lib/LumivaneProvider.so"), 0u) << library_.error_text();
    auto module = library_.FunctionNamed<Registration* (*)()>("cimple_module");
    auto create = library_.FunctionNamed<void* (*)(const char*)>("PegasusCreateProvider");
    ASSERT_TRUE(module && create);
    catalogue_ = std::make_unique<Module_Catalogue>(module(), create);
    passed_ = WaitForPassEnd(0);
    ASSERT_NE(Log().find("Connection to Lumivane Service can't be established."), std::string::npos);
  }

  void TearDown() override {
    if (catalogue_) {
      for (const char* name : kIndications) Adapter(name)->disable_indications();
      catalogue_.reset();
    }
    library_.Close();
    override_.reset();
    if (service_.IsRunning()) service_.Stop(SIGTERM);
  }

  void StartService() {
    std::string error;
    ASSERT_TRUE(test_support::StartLoopbackService(service_, data_.path(), &ports_, &error)) << error;
  }

  Provider_Adapter* Adapter(const char* class_name) {
    return catalogue_->adapter(catalogue_->registration_of(catalogue_->find_class(class_name)));
  }

  std::string Log() const {
    std::ifstream file(home_.LogPath());
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  size_t WaitForPassEnd(size_t from) {
    const auto found = test_support::WaitForTextInFile(home_.LogPath(), kPassEnd, from, kWaitMs);
    EXPECT_TRUE(found) << "no finished pass in " << home_.LogPath();
    return found ? found->end : from;
  }
  // The next pass: the refresh thread is in its pause; the clock moves past it.
  void NextPass() {
    clock_.AwaitBlockedWaiters(1);
    clock_.Advance(kRefreshPeriodMs);
    passed_ = WaitForPassEnd(passed_);
  }

  // One protocol line on the test's own connection to the service; the reply's text.
  std::string Line(const std::string& line) {
    if (!logged_in_) {
      std::string error;
      logged_in_ = control_.Login(ports_.address, ports_.control, ports_.password, &error);
      EXPECT_TRUE(logged_in_) << error;
    }
    return control_.Line(line);
  }
  void OwnDevice(const std::string& name) {
    const std::string file = "C:\\images\\" + name + ".img";
    EXPECT_NE(Line("control Vorlanset -CreateImage:\"" + file + "\" -Size:\"1\"").find("Completed"), std::string::npos);
    const std::string reply =
        Line("add " + name + " -file:\"" + file + "\" -PoolName:\"gold\" -Eui64Id:\"eui-" + name + "\"");
    EXPECT_EQ(reply.rfind("200", 0), 0u) << reply;
  }

  static constexpr const char* kIndications[] = {"LUMIVANE_InstCreation", "LUMIVANE_InstModification",
                                                 "LUMIVANE_InstDeletion", "LUMIVANE_AlertIndication"};

  com::testing::RegisteredHive hive_;
  test_support::ProviderModuleHome home_;
  test_support::TemporaryFolder data_{"lumivane-indications-service"};
  test_support::ChildProcess service_;
  // Stopped and started again: on ports no one else is handed meanwhile.
  test_support::LoopbackServicePorts ports_ = test_support::RestartablePorts();
  os::ManualClock clock_;
  std::unique_ptr<os::ScopedClockOverride> override_;
  os::DynamicLibrary library_;
  std::unique_ptr<Module_Catalogue> catalogue_;
  size_t passed_ = 0;
  test_support::ControlLineSession control_;
  bool logged_in_ = false;
  Recorder created_, modified_, deleted_, alerts_;
};

TEST_F(ModuleIndications, PassesReportCreationsModificationsAndDeletionsToTheSubscribers) {
  EXPECT_EQ(Adapter("LUMIVANE_InstCreation")->enable_indications(&created_), STATUS_OK);
  EXPECT_EQ(Adapter("LUMIVANE_InstModification")->enable_indications(&modified_), STATUS_OK);
  EXPECT_EQ(Adapter("LUMIVANE_InstDeletion")->enable_indications(&deleted_), STATUS_OK);
  EXPECT_FALSE(catalogue_->unload_allowed());

  ASSERT_NO_FATAL_FAILURE(StartService());
  OwnDevice("vol1");
  OwnDevice("vol2");
  NextPass();
  EXPECT_EQ(created_.Take(), (std::vector<std::string>{"LUMIVANE_StorageSystem:Node_A1",
                                                       "LUMIVANE_ConcretePool:LUMIVANE:ConcretePool_Node_A1_gold",
                                                       "LUMIVANE_StorageVolume:vol1", "LUMIVANE_StorageVolume:vol2"}))
      << Log();
  EXPECT_TRUE(modified_.Take().empty());

  // vol1 grows by a MiB on the service, vol2 goes.
  EXPECT_NE(Line("control vol1 -Extend:\"1\"").find("Extend"), std::string::npos);
  EXPECT_EQ(Line("remove vol2").rfind("200", 0), 0u);
  NextPass();
  std::vector<std::string> previous;
  const std::vector<std::string> modified = modified_.Take(&previous);
  // The pool's free space changed with the extension, so the pool may count as modified too.
  ASSERT_FALSE(modified.empty());
  EXPECT_EQ(modified.back(), "LUMIVANE_StorageVolume:vol1");
  EXPECT_EQ(previous.back(), "2048") << "the instance before the change";
  EXPECT_EQ(deleted_.Take(), (std::vector<std::string>{"LUMIVANE_StorageVolume:vol2"}));
  EXPECT_TRUE(created_.Take().empty());

  // An unchanged server: nothing, but for the pool when the free space of the disk that holds
  // the service's folder moved meanwhile (other programs write there too).
  NextPass();
  EXPECT_EQ(created_.Take(), std::vector<std::string>{});
  for (const std::string& source : modified_.Take()) EXPECT_EQ(source.rfind("LUMIVANE_ConcretePool:", 0), 0u) << source;
  EXPECT_EQ(deleted_.Take(), std::vector<std::string>{});
}

TEST_F(ModuleIndications, AnAlertSubscriptionAloneKeepsTheModuleLoadedUntilItEnds) {
  EXPECT_TRUE(catalogue_->unload_allowed());
  EXPECT_EQ(Adapter("LUMIVANE_AlertIndication")->enable_indications(&alerts_), STATUS_OK);
  EXPECT_FALSE(catalogue_->unload_allowed());
  ASSERT_NO_FATAL_FAILURE(StartService());
  OwnDevice("vol1");
  NextPass();
  EXPECT_TRUE(alerts_.Take().empty()) << "no alert is ever sent";
  EXPECT_NE(Log().find("Failed to deliver InstCreation indication. m_InstCreationIndicationHandler = 0."),
            std::string::npos);
  EXPECT_EQ(Adapter("LUMIVANE_AlertIndication")->disable_indications(), STATUS_OK);
  EXPECT_TRUE(catalogue_->unload_allowed());
}

// Out of memory inside the module: the one request (or refresh pass) that ran out fails, and the
// module goes on answering; the allocation that fails is the first the module's own code asks
// for once the failure is armed.
class ProviderOutOfMemory : public ModuleIndications {
 protected:
  // The instances an enumeration of `class_name` gives, or -1 with its status when it fails;
  // with `failing`, the enumeration's first allocation in the module fails.
  long Enumerated(const char* class_name, int32_t* status, bool failing = false) {
    Provider_Adapter* adapter = Adapter(class_name);
    Instance* model = create(adapter->meta_class(), false);
    std::vector<Instance*> found;
    if (failing) {
      EXPECT_TRUE(test_support::FailNextAllocationOf("/LumivaneProvider.so"));
    }
    *status = adapter->enum_instances(model, &found);
    destroy(model);
    const long count = *status == STATUS_OK ? static_cast<long>(found.size()) : -1;
    for (Instance* i : found) destroy(i);
    return count;
  }
};

TEST_F(ProviderOutOfMemory, AnEnumerationThatRunsOutFailsAloneAndTheNextAnswers) {
  for (const char* name : {"LUMIVANE_RegisteredProfile", "LUMIVANE_RegisteredSubProfile", "LUMIVANE_SoftwareIdentity"}) {
    int32_t status = STATUS_OK;
    const long before = Enumerated(name, &status);
    ASSERT_GT(before, 0) << name;
    EXPECT_EQ(Enumerated(name, &status, true), -1) << name;
    EXPECT_EQ(status, STATUS_FAILED) << name;
    EXPECT_TRUE(test_support::AllocationFailed()) << name;
    EXPECT_EQ(Enumerated(name, &status), before) << name << ": the next request answers whole";
  }
  EXPECT_NE(Log().find("LUMIVANE_RegisteredProfile_Provider: operation 6 failed: out of memory."), std::string::npos)
      << Log();
}

TEST_F(ProviderOutOfMemory, ARefreshPassThatRunsOutIsLoggedAndTheNextPassBuildsTheModel) {
  ASSERT_NO_FATAL_FAILURE(StartService());
  OwnDevice("vol1");
  const size_t from = passed_;
  ASSERT_TRUE(test_support::FailNextAllocationOf("/LumivaneProvider.so"));
  NextPass();
  EXPECT_TRUE(test_support::AllocationFailed());
  EXPECT_NE(Log().find("The update ran out of memory; it is tried again at the next refresh.", from), std::string::npos)
      << Log().substr(from);
  NextPass();
  int32_t status = STATUS_FAILED;
  EXPECT_EQ(Enumerated("LUMIVANE_StorageVolume", &status), 1) << Log().substr(from);
  EXPECT_EQ(Enumerated("LUMIVANE_StorageSystem", &status), 1);
}

}  // namespace
}  // namespace cimple

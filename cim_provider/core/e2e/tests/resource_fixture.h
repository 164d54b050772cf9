// A provider resource built in the test's process as the module builds it (its log under a
// PEGASUS_HOME of the test's own, its refresh thread stopped at once so that the test runs the
// passes), configured for the storage service that runs beside it as a child process on
// 127.0.0.1 with ephemeral ports (or where a suite's ports_ put it). LumivaneX is registered in a hive of the suite's own. The test
// prepares the service's state through the control-protocol client of its own and reads it
// back through an automation server object of its own.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "automation/core/LumivaneX.h"
#include "cim_provider/core/resource.h"
#include "platform/com/testing/registered_hive.h"
#include "tests/support/child_process.h"
#include "tests/support/control_line/control_line_session.h"
#include "tests/support/loopback_service.h"
#include "tests/support/provider_module_home.h"
#include "tests/support/temporary_folder.h"

namespace cim_provider_e2e {

// The tests name the model's classes and helpers as the provider's code does.
using namespace cimple;

// One pool description of the provider configuration; an empty name is a nameless one.
struct PoolDescription {
  std::string name;
  std::string path;  // "" for none
  std::string type;  // "" for none
};

class ResourceOnService : public ::testing::Test {
 protected:
  static constexpr const char* kSystem = "Node_A1";

  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  // The pool descriptions the configuration holds; by default "gold", image files in C:\images.
  virtual std::vector<PoolDescription> Pools() const { return {{"gold", "C:\\images", "Image file"}}; }

  // One pass as the refresh thread makes it, up to the storage system with its pools, under the
  // write side of the refresh lock. The tests call the other operations directly: the refresh
  // thread is stopped, so nothing else touches the model.
  void Pass();

  void StartService();
  void StopService();

  // One protocol line of the test's own on its logged-in connection; the reply's text.
  std::string Line(const std::string& line);
  // An image-file device `name` of `mib` MiB in C:\images (on `target` when one is named).
  void MakeImageDevice(const std::string& name, unsigned mib, const std::string& target = "");
  // A mirrored device `name` on target `target` over a 4 MiB image whose header names the nodes
  // that `nodes` gives as the header command's partner options (-PartnerTargetName ...
  // -AuthMChapSecret, "#p0" the node itself).
  void MakeMirroredDevice(const std::string& name, const std::string& target, const std::string& nodes);

  // A server object of the test's own, logged in plainly as "root" to `address`:`port`.
  static com::Ptr<ILumivaneServer> ConnectedServer(const std::string& address, uint16_t port,
                                                   const std::string& password);
  // The test's own connected server object, refreshed.
  com::Ptr<ILumivaneServer> Observer();
  // The device `name` as the observer lists it; null when it lists none.
  com::Ptr<IDevice> DeviceNamed(const std::string& name);
  // Whether an initiator logs in to `target` and reads block 0 of LUN 0; false when either fails.
  bool ReadsFirstBlock(const std::string& target);
  // Whether an initiator logs in to `target` at all.
  bool LogsIn(const std::string& target);

  // The provider log's text so far.
  std::string LogText() const;
  // The host folder of C:\<relative>.
  std::string HostFolder(const std::string& relative) const;

  static std::unique_ptr<com::testing::RegisteredHive> hive_;
  test_support::ProviderModuleHome home_;
  test_support::TemporaryFolder data_{"lumivane-provider-service"};
  test_support::ChildProcess service_;
  test_support::LoopbackServicePorts ports_;
  // The test's own control connection; ended in TearDown, before COM goes.
  std::unique_ptr<test_support::ControlLineSession> control_;
  std::unique_ptr<cimple::Resource> resource_;
  com::Ptr<ILumivaneServer> observer_;
};

// The instances of `map` as a list, in map order (the map's own).
template <class T>
std::vector<T*> All(const cimple::Instance_Map<T>& map) {
  std::vector<T*> all;
  for (size_t i = 0; i < map.size(); ++i) all.push_back(map[i]);
  return all;
}

}  // namespace cim_provider_e2e

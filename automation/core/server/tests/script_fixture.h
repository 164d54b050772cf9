// LumivaneX registered into a hive of the test's own and driven late-bound as a script drives
// it, against the storage service started as a child process on 127.0.0.1 with ephemeral
// ports. The test's own control-protocol client (not the module's) prepares the service's state.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "automation/core/LumivaneX.h"
#include "automation/core/tests/module_fixture.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/com/testing/late_bound_caller.h"
#include "tests/support/child_process.h"
#include "tests/support/temporary_folder.h"

namespace lumivanex::testing {

class ScriptTest : public ModuleTest {
 protected:
  void SetUp() override;
  // The service's state under data_ before its first start; nothing by default.
  virtual void PrepareData() {}
  // Lets go of the script's objects and unloads the module, which closes the library log.
  void TearDown() override;

  // Starts the service on `data` (again after a stop); its control port in control_port_.
  void StartService();
  void StopService();

  // The root object, made as a script makes it.
  com::Ptr<IDispatch> Root();
  // root.CreateServer(ip, port) with the service's login set; the object or a failed test.
  com::Ptr<IDispatch> Server(const std::string& ip, LONG port, const std::string& password);
  com::Ptr<IDispatch> ServiceServer() { return Server("127.0.0.1", control_port_, password_); }
  // ServiceServer, connected; a failed test when it does not connect.
  com::Ptr<IDispatch> ConnectedServiceServer();
  // Whether `initiator` logs in to `target` of the service over iSCSI (libiscsi), with CHAP
  // when `chap` names a user; the session ends at once.
  bool LogsIn(const std::string& target, const std::string& initiator, const std::string& chapName = "",
              const std::string& chapSecret = "", const std::string& targetChapName = "",
              const std::string& targetChapSecret = "");
  // The library log switched on at `level` in the test's folder; its text so far.
  void EnableLog(LONG level);
  std::string LogText() const;
  // How often the log holds `part`.
  int LogCount(const std::string& part) const;
  // How often the log shows a command line sent that starts with `line`.
  int SentCount(const std::string& line) const { return LogCount(":\r\n" + line); }
  // Where in the log the first command line starting with `line` went out; npos when none.
  size_t SentAt(const std::string& line) const { return LogText().find(":\r\n" + line); }

  // Sends a command of the test's own (the XML of a built command) and expects an OK reply.
  void Prepare(const std::string& commandXml);
  // Sends one protocol line of the test's own, for what no command of the transform table
  // spells; the reply's text ("" and a failed test when none came).
  std::string PrepareLine(const std::string& line) { return PrepareLine(host_, line); }
  // The same on the test's own connection to `host`, which LumivaneFacade::Login opened.
  std::string PrepareLine(const HostID& host, const std::string& line);

  // A mirrored device `name` on its own new target `target`, over a 4 MiB image
  // images\<name>.img whose header names the nodes that `nodes` gives as the header command's
  // partner options (-PartnerTargetName ... -AuthMChapSecret, "#p0" the node itself). The
  // device must be absent before; a failed test when the service refuses a step.
  void MakeMirroredDevice(const std::string& name, const std::string& target, const std::string& nodes);
  // The partner options of a header that names only this node.
  std::string LocalNodeOnly() const;

  // The names the elements of a collection property show, in order.
  static std::vector<std::string> Names(IDispatch* object, const std::string& property);

  test_support::TemporaryFolder data_{"lumivanex-service"};
  test_support::TemporaryFolder logs_{"lumivanex-log"};
  test_support::ChildProcess service_;
  uint16_t control_port_ = 0;
  uint16_t iscsi_port_ = 0;
  std::string password_;
  HostID host_;
  std::vector<com::Ptr<IDispatch>> held_;
};

// Reads a property of `object`, failing the test when the call fails.
com::Variant Property(IDispatch* object, const std::string& name);
std::string TextProperty(IDispatch* object, const std::string& name);
// The text property `property` of every element of `collection`, in order.
std::vector<std::string> Texts(IDispatch* collection, const std::string& property);
// The device of `server`'s Devices collection named `name`; null when it lists none.
com::Ptr<IDispatch> DeviceNamed(IDispatch* server, const std::string& name);

}  // namespace lumivanex::testing

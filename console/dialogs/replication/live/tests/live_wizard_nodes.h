// The fixture of the tests that run the shipped mirror wizards in the add-device wizard's real
// sheet over live storage nodes: `count` nodes (tests/support MirrorNodes, short fault times, no
// device yet) on a network bed of their own, so that each node has an address for
// synchronisation and one for heartbeat (or on one loopback address each), the shipped descriptions loaded with the controller
// handed to the plug-ins, the console logged in to every node and connected to node 1, and the
// add-device wizard's sheets. Skipped where no bed can be made. The test's thread.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/controller/console_front_controller.h"
#include "console/controller/devices/wizard_add_device_settings.h"
#include "console/dialogs/replication/live/tests/described_wizard_walk.h"
#include "console/dialogs/replication/live/tests/live_console_login.h"
#include "console/dialogs/replication/live/tests/live_manager_views.h"
#include "console/dialogs/replication/live/tests/live_node_reads.h"
#include "console/model/connections_storage.h"
#include "console/plugins/loader/plugins_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "console/wizards/coded/machine/console_add_device_wizards.h"
#include "console/wizards/coded/machine/wizard_add_lsfs_device.h"
#include "control_client/facade/facade.h"
#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/storage_service/e2e/tests/iscsi_session.h"
#include "platform/ui/testing/modal_script.h"
#include "tests/support/mirror_nodes/mirror_nodes.h"
#include "tests/support/network_bed/network_bed.h"

class LiveWizardNodes : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { described_wizard_walk::SetUpConsoleParts(); }
  static void TearDownTestSuite() { DestroyNotificationManager(); }

  // Starts the nodes, all on this one machine: each reports its one host name, and the wizards
  // tell the nodes apart by the addresses the console reaches them at.
  // With `networks` kOneEach the nodes run as StorageNodes places them, each on one loopback
  // address of its own and nothing else: servers of one network, whose mirror carries
  // synchronisation and heartbeat over it.
  enum class Networks { kBed, kOneEach };
  void StartNodes(size_t count, Networks networks = Networks::kBed) {
    oneEach_ = networks == Networks::kOneEach;
    if (const std::string why = test_support::NetworkBed::Unavailable(); !oneEach_ && !why.empty()) GTEST_SKIP() << why;
    GetPluginsManager().SetFrontController(&controller_);
    ASSERT_NO_FATAL_FAILURE(described_wizard_walk::LoadShippedDescriptions());
    std::vector<test_support::NodePlacement> placements;
    if (!oneEach_) {
      bed_ = std::make_unique<test_support::NetworkBed>(count);
      ASSERT_TRUE(bed_->ok()) << bed_->error();
      placements = bed_->Placements();
    }
    mirror_ = std::make_unique<test_support::MirrorNodes>(count, test_support::NodeOptions{std::nullopt, {}, 30000},
                                                          std::move(placements),
                                                          test_support::MirrorNodes::FaultTimes::kShort);
    std::string error;
    ASSERT_TRUE(mirror_->Start(&error)) << error;
    LumivaneFacade::Initialise(Profile::kConsole);
    ASSERT_NO_FATAL_FAILURE(
        live_console_login::LogInAndConnectFirst(count, NodeHost, [this](size_t n) { return Password(n); }));
    SetFrontController(&controller_);
    controller_.SetDeviceWizards(&wizards_);
  }
  void TearDown() override {
    controller_.SetDeviceWizards(nullptr);
    SetFrontController(nullptr);
    GetPluginsManager().SetFrontController(nullptr);
    GetConnectionsStorage().RemoveConnection(NodeHost(1));
    LumivaneFacade::Shutdown();
    mirror_.reset();
    bed_.reset();
    DestroyPluginsManager();
    FreeDeviceTypesRegistry();
  }

  // Runs the described wizard `wizard` of the add-device wizard on node 1; `walk` works on the
  // sheet and ends it (a sheet still open is cancelled). The controller's result; the created
  // device's target name in `created`.
  int RunAddDeviceWizard(const char* wizard, const std::function<void(WizardAddLSFSDevice&)>& walk, std::string& created) {
    script_.AnswerDialog([&](ui::Dialog& dialog) {
      auto& sheet = dynamic_cast<WizardAddLSFSDevice&>(dialog);
      walk(sheet);
      if (sheet.IsCreated() && sheet.result() == 0) sheet.PressButton(ui::psbtn::kCancel);
    });
    SharedPtr<WizardAddDeviceSettings> settings(new WizardAddDeviceSettings());
    settings->SetWizardName(wizard);
    settings->showDeviceGroupPage = false;
    created.clear();
    return controller_.AddDevice(NodeHost(1), created, settings);
  }
  // The device list node `n` gives the console.
  static std::string DeviceListAt(size_t n) {
    CLVResponse reply;
    if (LumivaneFacade::GetListDevice(NodeHost(n), &reply, 0) != 0) return "<lost>";
    return reply.GetRawBody() + reply.GetXmlText();
  }

  // A block written through node `from` (none for 0) reads back through node `to`, each at the
  // node helpers' target of that node.
  void WrittenThroughReadsBackThrough(size_t from, size_t to, uint32_t lba, uint8_t fill) {
    const std::vector<uint8_t> block(512, fill);
    std::string error;
    if (from != 0) {
      storage_service::e2e::IscsiSession writer;
      ASSERT_TRUE(writer.Connect(mirror_->nodes().node(from).iscsi_port, test_support::MirrorNodes::TargetOf(from),
                                 "iqn.2026-12.local.lumivane:wizard-writer", &error, nullptr, Address(from)))
          << error;
      ASSERT_TRUE(writer.Write(lba, block));
    }
    storage_service::e2e::IscsiSession reader;
    ASSERT_TRUE(reader.Connect(mirror_->nodes().node(to).iscsi_port, test_support::MirrorNodes::TargetOf(to),
                               "iqn.2026-12.local.lumivane:wizard-reader", &error, nullptr, Address(to)))
        << error;
    std::vector<uint8_t> read;
    ASSERT_TRUE(reader.Read(lba, 512, &read));
    EXPECT_EQ(read, block) << "node " << to << " serves block " << lba;
  }

  // Node n's control service takes CHAP logins with this name and secret from now on, and no
  // other; the node helpers' connections, logged in before, stay.
  void DemandControlChap(size_t n, const std::string& name, const std::string& secret) {
    for (const std::string& line : {"srvctrl -set:CHAPServerName -value:\"" + name + "\"",
                                    "srvctrl -set:CHAPServerSecret -value:\"" + secret + "\"",
                                    std::string("srvctrl -set:AuthMode -value:\"chap\"")}) {
      const std::string reply = mirror_->Line(n, line);
      ASSERT_EQ(reply.rfind("200", 0), 0u) << line << ": " << reply;
    }
  }

  static std::string Address(size_t n) {
    return oneEach_ ? test_support::StorageNodes::AddressOf(n) : test_support::NetworkBed::ClientAddress(n);
  }
  static HostID NodeHost(size_t n) { return HostID(Address(n), std::to_string(test_support::StorageNodes::kControlPort)); }
  std::string Password(size_t n) { return live_node_reads::ControlPassword(mirror_->nodes().node(n)); }
  std::string Logs() { return live_manager_views::NodeLogs(mirror_.get(), 4000); }

  // The nodes' networks of the running test (Address is asked by static helpers).
  inline static bool oneEach_ = false;
  std::unique_ptr<test_support::NetworkBed> bed_;
  std::unique_ptr<test_support::MirrorNodes> mirror_;
  ConsoleFrontController controller_;
  ConsoleAddDeviceWizards wizards_;
  ui::testing::ModalScript script_;
};

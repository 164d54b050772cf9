#pragma once

// What the backup pages' tests share: backup operations that record what the pages ask of
// them, and a backup server of the model, connected or not, with a version record.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "console/backup/client/command_codes.h"
#include "console/backup/client/quarlen_command.h"
#include "console/backup/model/backup_server.h"
#include "console/backup/model/backup_servers_storage.h"
#include "console/controller/backup_actions.h"
#include "console/controller/backup_operations.h"
#include "console/controller/console_front_controller.h"
#include "console/controller/tests/console_for_tests.h"
#include "console/pages/controls/tests/controls_test_support.h"
#include "console/shell/console_images.h"
#include "console/shell/panes/console_actions_pane.h"
#include "console/shell/panes/tests/pane_test_support.h"
#include "platform/ui/testing/mouse.h"

namespace backup_pages_testing {

// Each call as "Name(server text)"; "-" for an empty server.
class RecordedOperations : public BackupOperations {
 public:
  static std::string Of(const SharedPtr<BackupServer>& server) {
    return server.Get() != nullptr ? server->GetHostID().GetValueText() : std::string("-");
  }
  bool LoginToBackupServer(const SharedPtr<BackupServer>& server, bool automatic) override {
    calls.push_back("Login(" + Of(server) + (automatic ? ",auto)" : ")"));
    return false;
  }
  void DisconnectBackupServer(const SharedPtr<BackupServer>& server) override {
    calls.push_back("Disconnect(" + Of(server) + ")");
  }
  void RunBackupWizard(const SharedPtr<BackupServer>& server, const SharedPtr<VirtualHostInfo>&) override {
    calls.push_back("Backup(" + Of(server) + ")");
  }
  void RunRestoreWizard(const SharedPtr<BackupServer>& server, const SharedPtr<VirtualHostInfo>&) override {
    calls.push_back("Restore(" + Of(server) + ")");
  }
  void RunConfigureStoragePoolWizard(const SharedPtr<BackupServer>& server,
                                     const SharedPtr<StoragePoolInfo>&) override {
    calls.push_back("ConfigurePool(" + Of(server) + ")");
  }
  void RunAddESXServerWizard(const SharedPtr<BackupServer>& server) override {
    calls.push_back("AddESX(" + Of(server) + ")");
  }
  void RunAddHyperVWizard() override { calls.push_back("AddHyperV"); }
  void RunInstallBackupServerWizard() override { calls.push_back("InstallBackupServer"); }
  bool UpdateBackupServerLocation(const HostID& oldHost, const HostID& newHost) override {
    calls.push_back("Location(" + oldHost.GetValueText() + "->" + newHost.GetValueText() + ")");
    return true;
  }
  bool EditBackupServerAuthentication(const SharedPtr<BackupServer>& server) override {
    calls.push_back("Login settings(" + Of(server) + ")");
    return true;
  }

  std::vector<std::string> calls;
};

// The version record of a server at `major`.`minor`.`revision` build `build` that speaks the
// console's interface version.
inline BackupServerVersionInfo VersionRecord(uint8_t major, uint8_t minor, uint8_t revision, uint32_t build) {
  BackupServerVersionInfo version;
  version.bytes[0] = major;
  version.bytes[1] = minor;
  version.bytes[2] = revision;
  backup_wire::WriteU32(version.bytes, 4, build);
  version.bytes[8] = BackupServerVersionInfo::kAcceptedMajor;
  version.bytes[9] = BackupServerVersionInfo::kAcceptedMinor;
  version.bytes[10] = BackupServerVersionInfo::kAcceptedRevision;
  backup_wire::WriteU32(version.bytes, 12, BackupServerVersionInfo::kAcceptedBuild);
  return version;
}

// A server of the model, taken out again when the holder goes.
class ModelServer {
 public:
  explicit ModelServer(const HostID& host) : server_(new BackupServer(host)) {
    GetBackupServersStorage().AddServer(server_);
  }
  ~ModelServer() { GetBackupServersStorage().RemoveServer(server_->GetHostID()); }
  ModelServer(const ModelServer&) = delete;
  ModelServer& operator=(const ModelServer&) = delete;

  // Connected with the version record, as the server's version message leaves it.
  void Connect(const BackupServerVersionInfo& version) {
    server_->Notify(OSQ_BACKUP_SERVER_VERSION, 0, 0, version.bytes.data(), BackupServerVersionInfo::kSize, {});
    server_->SetState(BackupServer::kStateConnected);
  }
  const SharedPtr<BackupServer>& get() const { return server_; }

 private:
  SharedPtr<BackupServer> server_;
};

// A backup page in a shown window of its own, with the console's controller running the
// recording operations.
template <class Page>
class BackupPageTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    SetUpConsoleForTests();
    UseConsoleThemeIcons();
  }
  explicit BackupPageTest(ui::Size size) : size_(size), host_(size.width + 20, size.height + 20) {}
  void SetUp() override {
    SetFrontController(&controller_);
    controller_.GetBackupActions().SetOperations(operations_);
    ASSERT_TRUE(page_.Create(&host_));
    page_.Move(ui::Rect::FromSize(0, 0, size_.width, size_.height));
    page_.Show(true);
    host_.Show(true);
  }
  void TearDown() override { SetFrontController(nullptr); }

  const ui::Size size_;
  ConsoleFrontController controller_;
  std::shared_ptr<RecordedOperations> operations_ = std::make_shared<RecordedOperations>();
  controls_testing::HostWindow host_;
  Page page_;
};

// The tasks of `tasks` whose links the pane's markup holds, in that order, as their tags.
inline std::vector<std::string> LinksShown(ConsoleActionsPane& pane, std::initializer_list<unsigned> tasks) {
  std::vector<std::string> tags;
  for (unsigned task : tasks) {
    if (pane_testing::ByTag(pane.GetMarkupElement(), "Hyperlink", std::to_string(task)) != nullptr)
      tags.push_back(std::to_string(task));
  }
  return tags;
}

// Clicks the link of `task` as the user would.
inline void ClickLink(ConsoleActionsPane& pane, unsigned task) {
  ui::markup::Element* link = pane_testing::ByTag(pane.GetMarkupElement(), "Hyperlink", std::to_string(task));
  ASSERT_NE(link, nullptr) << task;
  ui::testing::Click(pane, pane_testing::LinkCentreOf(*link));
}

}  // namespace backup_pages_testing

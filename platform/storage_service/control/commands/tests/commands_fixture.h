// The command handlers over a real plug-in host with the image device (HostFixture): the
// service configuration, the control store and accounts in the fixture's folder, the command
// table, and a logged-in session that runs command lines through it.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "platform/storage_service/config/service_config.h"
#include "platform/storage_service/control/command_line.h"
#include "platform/storage_service/control/command_table.h"
#include "platform/storage_service/control/commands/control_store.h"
#include "platform/storage_service/control/commands/service_commands.h"
#include "platform/storage_service/control/control_accounts.h"
#include "platform/storage_service/plugin_host/tests/host_fixture.h"
#include "platform/wire/crypto/crypto_provider.h"

namespace storage_service::control {

class FixedBytes : public CryptoProvider {
 public:
  bool Fill(void* buffer, std::size_t count) override {
    std::memset(buffer, 0x5A, count);
    return true;
  }
};

class CommandsFixture : public HostFixture {
 protected:
  // The base comes first because root_ and host_ are used below. Each store is asserted before the
  // next step, since services_ dereferences them; a failed ASSERT leaves SetUp, and the test body
  // is then not run.
  void SetUp() override {
    HostFixture::SetUp();
    const std::string data = root_.string();
    std::string error;
    config_ = ServiceConfig::Open(data, &error);
    ASSERT_TRUE(config_) << error;
    store_ = ControlStore::Open(data, &error);
    ASSERT_TRUE(store_) << error;
    accounts_ = ControlAccounts::Open(data, "pw", &error);
    ASSERT_TRUE(accounts_) << error;
    // The callback captures the fixture and counts its calls in targetChanges_, so a test can tell
    // how often it was called.
    services_ = std::make_unique<CommandServices>(CommandServices{
        *config_, *store_, data, host_.get(), [this] { ++targetChanges_; }});
    table_ = MakeServiceCommandTable();
    AddServiceCommands(table_, *services_);
    session_ = std::make_unique<ControlSession>(*accounts_, random_, 0);
    // Set directly, so tests need no login exchange before their first command.
    session_->loggedIn = true;
  }

  // Goes through the parser and the table like a typed line, so a test covers both along with the
  // handler. It uses the one shared session_; tests with several threads make a session for each.
  ControlReply Run(const std::string& line) { return table_.Dispatch(*session_, ParseCommandLine(line)); }

  // Members are destroyed in reverse order, so session_ goes before the accounts and random source
  // it was built from, and services_ before the stores.
  FixedBytes random_;
  std::unique_ptr<ServiceConfig> config_;
  std::unique_ptr<ControlStore> store_;
  std::unique_ptr<ControlAccounts> accounts_;
  std::unique_ptr<CommandServices> services_;
  CommandTable table_;
  std::unique_ptr<ControlSession> session_;
  int targetChanges_ = 0;
};

}  // namespace storage_service::control

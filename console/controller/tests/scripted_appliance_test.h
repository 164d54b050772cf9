// The suite base of the tests against an appliance: the scripted control-protocol peer as node
// 1, whose greeting names the appliance product, logged in through the controller (its
// connection in the store, connected, with an appliance model) and the views replaced by a
// recorder.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "console/controller/console_front_controller.h"
#include "console/controller/tests/console_for_tests.h"
#include "console/controller/tests/no_connect_dialogs.h"
#include "console/controller/tests/view_recorder.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/server_authentication.h"
#include "console/services/notifications/notification_manager.h"
#include "control_client/facade/facade.h"
#include "platform/ui/dialog/dialog.h"
#include "platform/ui/testing/modal_script.h"
#include "tests/support/control_peer/scripted_control_peer.h"

// Brings a test to the point where an appliance is connected, using the controller's own
// ConnectToHost instead of a direct facade login. SetUp scripts the peer, stores the connection
// with its password and replaces dialogs and views, all before connecting. Its last assertions
// guarantee a connected state and a non-null appliance model to the derived tests. TearDown stops
// the background refresh before anything that refresh may use is taken away.
class ScriptedApplianceTest : public ::testing::Test {
 protected:
  using Match = test_support::ScriptedControlPeer::Match;
  static constexpr char kApplianceGreeting[] = "200 Lumivane Storage Service v8.0.0.1 (Build 1, [LumivaneVSA], Linux)";

  static void SetUpTestSuite() { SetUpConsoleForTests(); }
  static void TearDownTestSuite() { DestroyNotificationManager(); }
  void SetUp() override {
    LumivaneFacade::Initialise(Profile::kConsole);
    // The greeting is part of the options the peer is constructed with, which is why the peer is
    // created here and held by pointer.
    test_support::ControlPeerOptions options = test_support::ControlPeerOptions::OnNode(1);
    options.greeting = kApplianceGreeting;
    peer_ = std::make_unique<test_support::ScriptedControlPeer>(std::move(options));
    std::string error;
    ASSERT_TRUE(peer_->Start(&error)) << error;
    // Appliance commands get a plain OK by prefix, whatever follows the colon.
    peer_->Reply(Match::kPrefix, "vsa -cmd:", storage_service::control::ControlReply::Ok());
    host_ = HostID(peer_->address(), "3261");
    ASSERT_TRUE(GetConnectionsStorage().AddConnection(host_, SharedPtr<ServerAuthentication>(new ServerAuthentication()),
                                                      "root", {}, false));
    connection_ = GetConnectionsStorage().FindConnection(host_);
    // ConnectToHost is passed no password, so the one the peer accepts is placed on the connection
    // first.
    connection_->SetLastLoginPassword(peer_->password());
    controller_.SetConnectDialogs(&dialogs_);
    controller_.SetMainFrame(&views_);
    // Up to eight dialogs may appear while connecting; kMayNotCome lets unused answers remain
    // without failing the test.
    for (int i = 0; i < 8; ++i) script_.AnswerDialog([](ui::Dialog&) {}, ui::testing::kMayNotCome);  // the waits end by themselves
    controller_.ConnectToHost(host_, false, 1);
    ASSERT_EQ(connection_->GetState(), Connection::kConnected);
    ASSERT_NE(connection_->GetVSAServer().Get(), nullptr);
  }
  void TearDown() override {
    controller_.StopBackgroundRefresh();
    controller_.SetMainFrame(nullptr);
    GetConnectionsStorage().RemoveConnection(host_);
    LumivaneFacade::Shutdown();
    peer_.reset();
  }

  std::unique_ptr<test_support::ScriptedControlPeer> peer_;
  HostID host_;
  SharedPtr<Connection> connection_;
  // Declared before controller_, so the dialogs it points to are destroyed after it; views_ comes
  // later and is detached in TearDown.
  NoConnectDialogs dialogs_;
  ConsoleFrontController controller_;
  ViewRecorder views_;
  ui::testing::ModalScript script_;
};

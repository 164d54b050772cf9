// A new replica's access rules written on the nodes of a mirrored device and read back with
// "getACL": the device's own server is the storage service's handlers behind the scripted
// peer (it names the partners and hands out one-time logins, which a single node cannot), the
// partners are real storage services on 127.B.0.N.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "console/controller/console_front_controller.h"
#include "console/controller/operations/partners/tests/scripted_partners.h"
#include "console/controller/tests/console_for_tests.h"
#include "console/controller/tests/service_behind_peer.h"
#include "console/model/connections_storage.h"
#include "console/model/reply_response.h"
#include "console/plugins/generic/generic_plugin.h"
#include "console/plugins/mirror/replication_rules.h"
#include "console/wizards/coded/dialog_execution_controller.h"
#include "console/services/log_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "foundation/xml/node_list.h"
#include "platform/storage_service/node/testing/loopback_node.h"
#include "platform/ui/testing/modal_script.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "tests/support/storage_nodes.h"
#include "tests/support/temporary_folder.h"

namespace {

namespace HA = GenericPluginExtensions::HA;
using Match = test_support::ScriptedControlPeer::Match;
using storage_service::control::ControlReply;
using test_support::StorageNodes;

constexpr char kDeviceId[] = "ha1";
constexpr char kLocalTarget[] = "iqn.2026-12.local.lumivane:local-ha";

std::string PartnerTarget(size_t n) { return scripted_partners::Target(n); }
std::string PartnerAlias(size_t n) { return "partner" + std::to_string(n) + "-alias"; }

// One rule as "getACL" lists it.
struct ListedRule {
  std::string name, destination, source;
  bool operator==(const ListedRule&) const = default;
};
std::ostream& operator<<(std::ostream& out, const ListedRule& rule) {
  return out << "{" << rule.name << " | " << rule.destination << " | " << rule.source << "}";
}

class ReplicaRules : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { SetUpConsoleForTests(); }
  static void TearDownTestSuite() { DestroyNotificationManager(); }

  // The device's server and `partners` real partner nodes, each with its partner target.
  void StartNodes(size_t partners) {
    ASSERT_TRUE(local_.LogIn(localHost_, connection_));
    GetConnectionsStorage().SetConnectionState(localHost_, 0, "", "");
    SetFrontController(&controller_);
    test_support::NodeOptions options;
    options.demo_image_mib.reset();
    nodes_ = std::make_unique<StorageNodes>(partners, options);
    std::string error;
    ASSERT_TRUE(nodes_->StartAll(&error)) << error;
    std::vector<std::vector<std::string>> named;
    for (size_t n = 1; n <= partners; ++n) {
      passwords_.push_back(storage_service::testing::ReadControlPassword(nodes_->node(n).data_folder));
      CLVResponse reply;
      ASSERT_EQ(LumivaneFacade::Login(Partner(n), &reply, "root", passwords_.back()), 0);
      ASSERT_EQ(LumivaneFacade::AddTarget(Partner(n), &reply, PartnerTarget(n), PartnerAlias(n), false, "", 0), 0);
      ASSERT_TRUE(reply.IsOK()) << reply.GetDescription();
      named.push_back({StorageNodes::AddressOf(n), PartnerTarget(n), "yes"});
      local_.peer->Reply(Match::kExact,
                         std::string("control ha1 -GetOneTimeAuthToPartner:\"") + PartnerTarget(n) + "\"",
                         ControlReply::Ok().Field("login", "root").Field("password", passwords_.back()));
    }
    local_.peer->Reply(Match::kExact, R"(control ha1 -GetDeviceInfoInXML:"")", scripted_partners::DeviceInfo(named));
  }
  void TearDown() override {
    SetFrontController(nullptr);
    GetConnectionsStorage().RemoveConnection(localHost_);
    LumivaneFacade::Shutdown();
  }

  static HostID Partner(size_t n) { return HostID(StorageNodes::AddressOf(n), "3261"); }

  // The wizard adding partner 1 as the new replica.
  void FillWizard() { FillWizard(context_); }
  void FillWizard(WizardExecutionContext& context) {
    const std::pair<const char*, std::string> values[] = {
        {"_deviceID", kDeviceId},
        {"CurrentHostIP", local_.peer->address()},
        {"CurrentHostPort", std::to_string(local_.peer->control_port())},
        {"_synchSourceTarget", kLocalTarget},
        {"TargetAlias", "local-alias"},
        {"partnerHostName", StorageNodes::AddressOf(1)},
        {"TargetNameSeconNode", PartnerTarget(1)},
        {"partnerUserName", "root"},
        {"partnerPassword", passwords_.at(0)},
        {"replicationTargetAlias", "fallback-alias"},
    };
    for (const auto& [name, value] : values) context.SetParameterValue(name, value);
  }
  void ExpectOneRuleOnEveryNode(size_t partners);
  WizardStepResult Configure() {
    script_.AnswerDialog([](ui::Dialog&) {});  // the wait dialog
    return HA::ConfigureReplicationRules(context_);
  }

  // The rules the server lists, on a login of the test's own for a partner.
  static std::vector<ListedRule> Rules(const HostID& server) {
    CLVResponse reply;
    EXPECT_EQ(LumivaneFacade::GetACL(server, &reply, 0), 0);
    xml::XmlDocument document;
    const xml::XmlNodeList records = ResponseOf(document, reply.GetXmlText()).GetChildren("ACLRule");
    std::vector<ListedRule> rules;
    for (int i = 0; i < records.GetCount(); ++i) {
      const xml::XmlElement record = records.GetItem(i);
      rules.push_back({record.GetChildText("name", ""), record.GetChildText("destination", ""),
                       record.GetChildText("source", "")});
    }
    return rules;
  }
  // The sources as "getACL" joins them.
  static std::string Joined(const std::vector<std::string>& items) {
    std::string joined;
    for (const std::string& item : items) joined += (joined.empty() ? "" : "|") + item;
    return joined;
  }

  ServiceBehindPeer local_;
  HostID localHost_;
  SharedPtr<Connection> connection_;
  std::unique_ptr<StorageNodes> nodes_;
  std::vector<std::string> passwords_;
  ConsoleFrontController controller_;
  WizardExecutionContext context_;
  ui::testing::ModalScript script_;
};

// Two runs of the wizard with `partners` partner nodes: after each, every node holds one rule
// that admits the other nodes' targets, never its own.
void ReplicaRules::ExpectOneRuleOnEveryNode(size_t partners) {
  StartNodes(partners);
  FillWizard();
  std::vector<std::string> all;
  for (size_t n = 1; n <= partners; ++n) all.push_back(PartnerTarget(n));
  for (int run = 1; run <= 2; ++run) {
    const WizardStepResult result = Configure();
    EXPECT_TRUE(result.succeeded) << "run " << run;
    EXPECT_EQ(result.step, 0);
    EXPECT_EQ(Rules(localHost_), (std::vector<ListedRule>{{"local-alias partner connection", kLocalTarget, Joined(all)}}))
        << "run " << run;
    for (size_t n = 1; n <= partners; ++n) {
      std::vector<std::string> sources{kLocalTarget};
      for (size_t other = 1; other <= partners; ++other) {
        if (other != n) sources.push_back(PartnerTarget(other));
      }
      EXPECT_EQ(Rules(Partner(n)),
                (std::vector<ListedRule>{{PartnerAlias(n) + " partner connection", PartnerTarget(n), Joined(sources)}}))
          << "node " << n << ", run " << run;
    }
  }
  EXPECT_TRUE(script_.task_dialogs_shown().empty());
}

TEST_F(ReplicaRules, TwoNodesAdmitEachOther) { ExpectOneRuleOnEveryNode(1); }

TEST_F(ReplicaRules, ThreeNodesAdmitTheOtherTwo) { ExpectOneRuleOnEveryNode(2); }

// The local server lost while it hands out a partner's one-time login ends the procedure, and
// the console learns of the loss (its question is asked) instead of keeping a dead connection.
TEST_F(ReplicaRules, TheLocalServerLostAtAOneTimeLoginIsReportedAsLost) {
  StartNodes(2);
  FillWizard();
  local_.peer->CloseAt(Match::kPrefix, "control ha1 -GetOneTimeAuthToPartner", 1);
  EXPECT_FALSE(Configure().succeeded);
  EXPECT_FALSE(LumivaneFacade::IsConnected(localHost_));
  ASSERT_EQ(script_.task_dialogs_shown().size(), 1u);
  EXPECT_NE(script_.task_dialogs_shown()[0].content.find("has been lost"), std::string::npos)
      << script_.task_dialogs_shown()[0].content;
  EXPECT_TRUE(Rules(Partner(2)).empty());
}

TEST_F(ReplicaRules, ARefusedOneTimeLoginEndsWithFailureAndAPartnerSwitchWithoutConversionStepsBack) {
  StartNodes(2);
  FillWizard();
  // An existing partner's one-time credentials refused, although the status is OK.
  local_.peer->Reply(Match::kExact, std::string("control ha1 -GetOneTimeAuthToPartner:\"") + PartnerTarget(2) + "\"",
                     ControlReply::Ok().Field("GetOneTimeAuthToPartner", "Failed: no such partner"));
  // The console's log, with the wizard context's trace on, says why, and holds no credential.
  test_support::TemporaryFolder logs("replica-rules-log");
  GetLogManager().Open("console.log", logs.path() + "/", false);
  GetLogManager().SetTraceEnabled(true);
  const WizardStepResult refused = Configure();
  GetLogManager().SetTraceEnabled(false);
  GetLogManager().Stop();
  EXPECT_FALSE(refused.succeeded);
  EXPECT_EQ(refused.step, 0);
  EXPECT_TRUE(refused.message.empty());
  // The wizard stays on its page: the box says which node's rule was not written.
  ASSERT_EQ(script_.task_dialogs_shown().size(), 1u);
  EXPECT_NE(script_.task_dialogs_shown()[0].content.find("could not be written on " + StorageNodes::AddressOf(2)),
            std::string::npos)
      << script_.task_dialogs_shown()[0].content;
  EXPECT_TRUE(Rules(Partner(2)).empty());
  std::ifstream file(logs.Path("console.log"));
  const std::string log((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_NE(log.find("Configure ACLs for local node"), std::string::npos) << log;
  EXPECT_NE(log.find("Failed to get one time auth for " + PartnerTarget(2) + ": Failed: no such partner"),
            std::string::npos)
      << log;
  for (const std::string& password : passwords_) EXPECT_EQ(log.find(password), std::string::npos) << log;

  // A partner switch names its aliases otherwise; without conversion it steps back.
  local_.peer->Reply(Match::kExact, std::string("control ha1 -GetOneTimeAuthToPartner:\"") + PartnerTarget(2) + "\"",
                     ControlReply::Ok().Field("login", "root").Field("password", passwords_.at(1)));
  context_.SetParameterValue(WizardExecutionContext::kRunWizardName, "wzha_switch_partner");
  context_.SetParameterValue("_deviceTargetAlias", "switched-alias");
  const WizardStepResult switched = Configure();
  EXPECT_TRUE(switched.succeeded);
  EXPECT_EQ(switched.step, -3);
  ASSERT_EQ(Rules(localHost_).size(), 2u) << "the first run's local rule is named after the other alias";
  EXPECT_EQ(Rules(localHost_)[1].name, "switched-alias partner connection");
  context_.SetParameterValue("_convertDeviceToHA", "1");
  context_.SetParameterValue("localDeviceId", kDeviceId);
  EXPECT_EQ(Configure().step, 0);
}

// The described wizard's turns of a plug-in: the mirrored-device plug-in's turn before the
// addition writes the rules and is the turn's result, and its finished wizard's turn writes them
// again (ignoring the result); any other plug-in's turns write none.
TEST_F(ReplicaRules, TheMirrorPluginsWizardTurnsWriteTheRulesAndOtherPluginsDoNot) {
  StartNodes(1);
  const auto plugin = [](int uid) {
    auto made = std::make_unique<GenericPlugin>();
    made->SetIdentity(uid, "1.0", "plug-in " + std::to_string(uid), "");
    return made;
  };
  DialogExecutionController wizard(nullptr, nullptr);
  FillWizard(wizard.GetContext());
  const std::unique_ptr<GenericPlugin> images = plugin(11115);
  EXPECT_TRUE(images->OnWizardBeforeAddDevice(&wizard).succeeded);
  images->OnWizardFinished(&wizard);
  EXPECT_TRUE(Rules(localHost_).empty());
  EXPECT_TRUE(Rules(Partner(1)).empty());

  const std::unique_ptr<GenericPlugin> mirrors = plugin(GenericPlugin::kMirroredDevicePluginId);
  script_.AnswerDialog([](ui::Dialog&) {});  // the rules' wait dialog
  EXPECT_TRUE(mirrors->OnWizardBeforeAddDevice(&wizard).succeeded);
  EXPECT_EQ(Rules(localHost_), (std::vector<ListedRule>{{"local-alias partner connection", kLocalTarget, PartnerTarget(1)}}));
  EXPECT_EQ(Rules(Partner(1)).size(), 1u);
  script_.AnswerDialog([](ui::Dialog&) {});
  mirrors->OnWizardFinished(&wizard);
  EXPECT_EQ(Rules(Partner(1)).size(), 1u) << "written again in place of the old one";

  // A new partner whose login is refused fails the turn before the addition, and says where.
  wizard.GetContext().SetParameterValue("partnerPassword", "wrong-password");
  script_.AnswerDialog([](ui::Dialog&) {});
  script_.AnswerTaskDialog(ui::testing::PressButton(ui::id::kOk));
  EXPECT_FALSE(mirrors->OnWizardBeforeAddDevice(&wizard).succeeded);
  EXPECT_EQ(script_.unanswered(), 0);
  ASSERT_EQ(script_.task_dialogs_shown().size(), 1u);
  EXPECT_NE(script_.task_dialogs_shown()[0].content.find("could not be written on " + StorageNodes::AddressOf(1)),
            std::string::npos)
      << script_.task_dialogs_shown()[0].content;
}

}  // namespace

// What a backup server does with its server's messages: connection ids, client lists, version,
// events, echo, status and the mail rule (what the events and the echo post to the console's
// main frame is the controller's test, backup_server_posts_test.cpp).
#include <gtest/gtest.h>

#include <string>

#include "console/backup/client/command_codes.h"
#include "console/backup/model/backup_server.h"
#include "console/model/events/rules/server_event_rule_action.h"
#include "console/model/events/rules/server_event_rule_actions_storage.h"
#include "console/model/events/rules/server_event_rule_descriptor.h"
#include "backup_server_messages_fixture.h"
#include "server_fixtures.h"

namespace {

using namespace backup_fixtures;

TEST_F(BackupModelServerMessages, TheConnectionAndItsIdsAreStored) {
  const auto connect = Pending(OSQ_CONNECT_TO_SERVER);
  server_->OnConnection(0x55, connect);
  EXPECT_EQ(server_->GetConnection(), 0x55u);
  EXPECT_TRUE(Completed(connect, QuarlenResponse::kResultSuccess));
  EXPECT_EQ(os::WaitForOne(connect->GetCompletionEvent(), 0), os::kWaitObject0);

  LogLines log;
  const auto accepted = Deliver(OSQ_CLIENT_CONNECT_CLIENT_ACCEPTED, {}, OSQ_CONNECT_TO_SERVER, 5, 7);
  EXPECT_EQ(server_->GetSessionID(), 5u);
  EXPECT_EQ(server_->GetTargetID(), 7u);
  EXPECT_TRUE(Completed(accepted, QuarlenResponse::kResultSuccess));
  EXPECT_TRUE(log.Has("BackupServer( backup1 ( 10.9.0.1 ) : 3266) selfId=5, targetId=7"))
      << log.Text();
}

TEST_F(BackupModelServerMessages, ClientListsAddOnlineAgentsAndPools) {
  LogLines log;
  auto command = Deliver(OSQ_BACKUP_SERVER_CLIENTS_LIST, CountedList({}), OSQ_BACKUP_SERVER_GET_CLIENTS);
  EXPECT_TRUE(Completed(command, QuarlenResponse::kResultSuccess));
  EXPECT_EQ(server_->GetAgentCount(), 0);
  EXPECT_EQ(server_->GetStoragePoolCount(), 0);
  EXPECT_TRUE(log.Has("count=0  ")) << log.Text();

  server_->OnConnection(0x55, {});
  Deliver(OSQ_CLIENT_CONNECT_CLIENT_ACCEPTED, {}, OSQ_CONNECT_TO_SERVER, 5, 7);
  command = Deliver(OSQ_BACKUP_SERVER_CLIENTS_LIST,
                    CountedList({ClientEntry(kPool, 11, false), ClientEntry(kPool, 12, true),
                                 ClientEntry(kAgent, 21, true), ClientEntry(kAgent, 22, false),
                                 ClientEntry(9, 31, true)}),
                    OSQ_BACKUP_SERVER_GET_CLIENTS);
  EXPECT_TRUE(Completed(command, QuarlenResponse::kResultSuccess));
  ASSERT_EQ(server_->GetStoragePoolCount(), 1);
  EXPECT_EQ(server_->GetStoragePool(0)->GetClientID(), 12u);
  EXPECT_EQ(server_->GetStoragePool(0)->GetConnection(), 0x55u);
  EXPECT_EQ(server_->GetStoragePool(0)->GetSessionID(), 5u);
  ASSERT_EQ(server_->GetAgentCount(), 1);
  EXPECT_EQ(server_->GetAgent(0)->GetClientID(), 21u);
  EXPECT_TRUE(log.Has("CLient type=1 id=11 online=false")) << log.Text();
  EXPECT_TRUE(log.Has("CLient type=2 id=22 online=false")) << log.Text();
  EXPECT_TRUE(log.Has("CLient type=9 id=31 online=true")) << log.Text();

  // A second list adds to the first: the console clears the clients before it asks again.
  Deliver(OSQ_BACKUP_SERVER_CLIENTS_LIST, CountedList({ClientEntry(kAgent, 23, true)}),
          OSQ_BACKUP_SERVER_GET_CLIENTS);
  EXPECT_EQ(server_->GetAgentCount(), 2);
  server_->ClearClients();
  EXPECT_EQ(server_->GetAgentCount(), 0);
  EXPECT_EQ(server_->GetStoragePoolCount(), 0);
}

TEST_F(BackupModelServerMessages, AClientListShorterThanItsCountIsDropped) {
  Bytes lying = CountedList({ClientEntry(kAgent, 21, true)});
  backup_wire::WriteU32(lying, 0, 2);
  LogLines log;
  for (const Bytes& payload : {lying, Bytes{1, 0, 0}}) {
    EXPECT_FALSE(Deliver(OSQ_BACKUP_SERVER_CLIENTS_LIST, payload, OSQ_BACKUP_SERVER_GET_CLIENTS)
                     ->IsHandled());
  }
  EXPECT_EQ(server_->GetAgentCount(), 0);
  EXPECT_TRUE(log.Has("Client list dropped: count 2 needs 198 bytes, 101 received")) << log.Text();
}

TEST_F(BackupModelServerMessages, OnlyTheInterfaceVersionThisConsoleSpeaksIsAccepted) {
  const Bytes accepted = VersionRecord(2, 3, 1, 0, 2227, 0xEE);
  auto command = Deliver(OSQ_BACKUP_SERVER_VERSION, accepted, OSQ_BACKUP_SERVER_GET_VERSION);
  EXPECT_TRUE(Completed(command, QuarlenResponse::kResultSuccess));
  const BackupServerVersionInfo kept = server_->GetVersionInfo();
  EXPECT_EQ(Bytes(kept.bytes.begin(), kept.bytes.end()), accepted);

  struct Case {
    Bytes record;
    const char* theirs;
  };
  const Case refused[] = {{VersionRecord(2, 3, 1, 0, 2228), "2.3.1.2228"},
                          {VersionRecord(2, 3, 2, 0, 2227), "2.3.2.2227"},
                          {VersionRecord(2, 3, 1, 1, 2227), "2.3.1.2227"}};
  for (const Case& c : refused) {
    command = Deliver(OSQ_BACKUP_SERVER_VERSION, c.record, OSQ_BACKUP_SERVER_GET_VERSION);
    EXPECT_TRUE(Completed(command, QuarlenResponse::kResultFailed)) << c.theirs;
    EXPECT_EQ(command->GetResponse()->GetMessage(),
              std::string("Error: version mismatch!\r\nLVOstwain version 2.3.1.2227 \r\n"
                          "RuvidEvurar version ") + c.theirs + " \r\n");
  }
  EXPECT_EQ(server_->GetVersionInfo().U8(0), 0xEE) << "a refused record is not kept";

  LogLines log;
  command = Deliver(OSQ_BACKUP_SERVER_VERSION, Bytes(87), OSQ_BACKUP_SERVER_GET_VERSION);
  EXPECT_FALSE(command->IsHandled());
  EXPECT_TRUE(log.Has("Version record dropped: 87 bytes, 88 expected")) << log.Text();
}

TEST_F(BackupModelServerMessages, EventsNotShownAreKeptUpToTheBoundOldestDroppedFirst) {
  for (std::size_t i = 0; i < BackupServer::kMaxEvents + 5; ++i)
    DeliverUnsolicited(OSQ_STATUS_EVENT_NOTIFICATION, EventRecord(3, "event " + std::to_string(i)));
  const SharedPtr<EventNotificationList> events = server_->GetEvents();
  ASSERT_EQ(events->size(), BackupServer::kMaxEvents);
  EXPECT_EQ(events->front()->GetText(), "event 5");
  EXPECT_EQ(events->back()->GetText(), "event " + std::to_string(BackupServer::kMaxEvents + 4));

  // One record holds at most its bounded copy, and its text ends there.
  const std::string longText(EventNotification::kMaxRecordSize, 'x');
  DeliverUnsolicited(OSQ_STATUS_EVENT_NOTIFICATION, EventRecord(3, longText));
  const SharedPtr<EventNotification> last = server_->GetEvents()->back();
  EXPECT_EQ(last->GetSize(), EventNotification::kMaxRecordSize);
  EXPECT_EQ(last->GetText().size(), EventNotification::kMaxRecordSize - EventNotification::kTextOffset);
}

// Whatever command a status answers: 0 completes it, 1 fails it, any other status leaves it.
TEST_F(BackupModelServerMessages, StatusAnswersCompleteAnyCommandOnSuccessOrFailure) {
  struct Case {
    uint32_t commandCode;
    uint32_t status;
    int32_t code;
    bool handled;
    int32_t result;
  };
  const Case cases[] = {
      {OSQ_CONSOLE_CHECK_LOGIN, 0, 0, true, QuarlenResponse::kResultSuccess},
      {OSQ_BACKUP_SERVER_SET_MAIL_NOTIFICATION_RULE, 0, 0, true, QuarlenResponse::kResultSuccess},
      {OSQ_CONSOLE_CHECK_LOGIN, 1, 5, true, QuarlenResponse::kResultFailed},
      {OSQ_CONSOLE_CHECK_LOGIN, 1, 1001, true, QuarlenResponse::kResultFailedCode1001},
      {OSQ_CONSOLE_CHECK_LOGIN, 2, 0, false, QuarlenResponse::kResultFailed},
  };
  for (const Case& c : cases) {
    const auto command = Deliver(OSQ_STATUS_MSG, Status(c.status, c.code, "denied"), c.commandCode);
    EXPECT_EQ(command->IsHandled(), c.handled) << c.status << " " << c.code;
    EXPECT_EQ(command->GetResponse()->GetResult(), c.result) << c.status << " " << c.code;
  }
  LogLines log;
  DeliverUnsolicited(OSQ_STATUS_MSG, Status(0, 0, ""));
  EXPECT_TRUE(log.Has("Oops! Command not found!")) << log.Text();
}

TEST_F(BackupModelServerMessages, TheMailRuleBecomesTheEmailPluginsProperties) {
  const SharedPtr<ServerEventRuleDescriptor> before = server_->GetEventRuleDescriptor();
  ASSERT_NE(before.Get(), nullptr);
  ASSERT_EQ(before->GetAction()->GetType(), "smtp");
  const std::optional<MailNotificationRule> rule =
      MailNotificationRule::Make("smtp.lab", "backup@lab", "ops@lab", 2525);
  ASSERT_TRUE(rule.has_value());
  const auto command = Deliver(OSQ_BACKUP_SERVER_MAIL_NOTIFICATION_RULE,
                               Bytes(rule->bytes.begin(), rule->bytes.end()),
                               OSQ_BACKUP_SERVER_GET_MAIL_NOTIFICATION_RULE);
  EXPECT_TRUE(Completed(command, QuarlenResponse::kResultSuccess));
  const SharedPtr<ServerEventRuleActionPlugin> plugin =
      server_->GetEventRuleDescriptor()->GetAction()->GetPlugin();
  EXPECT_EQ(plugin->GetPropertyValue("smtpHost"), "smtp.lab");
  EXPECT_EQ(plugin->GetPropertyValue("smtpPort"), "2525");
  EXPECT_EQ(plugin->GetPropertyValue("recepient"), "ops@lab");
  EXPECT_EQ(plugin->GetPropertyValue("mailFrom"), "backup@lab");
  EXPECT_EQ(before->GetAction()->GetPlugin()->GetPropertyValue("smtpHost"), "")
      << "a rule handed out never changes";
  EXPECT_EQ(server_->GetEventRuleDescriptor()->GetFilter().Get(), before->GetFilter().Get());

  const auto shortRule = Deliver(OSQ_BACKUP_SERVER_MAIL_NOTIFICATION_RULE, Bytes(1580),
                                 OSQ_BACKUP_SERVER_GET_MAIL_NOTIFICATION_RULE);
  EXPECT_FALSE(shortRule->IsHandled());
  EXPECT_EQ(server_->GetEventRuleDescriptor()->GetAction()->GetPlugin()->GetPropertyValue("smtpHost"),
            "smtp.lab");
}

TEST_F(BackupModelServerMessages, OtherCodesLeaveTheirCommandPending) {
  for (uint32_t code : {OSQ_STORAGE_INFO, OSQ_CLIENT_STAT, 0x9999u})
    EXPECT_FALSE(Deliver(code, Bytes(2000), OSQ_TEST_PING)->IsHandled()) << code;
}

}  // namespace

// Backup commands through the console's transport binding and the library to a local backup
// server on a loopback ephemeral port, and the answers back into the model.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "build_tree_paths.h"
#include "console/backup/client/brevisk_command_manager.h"
#include "console/backup/client/client_entries.h"
#include "console/backup/client/command_codes.h"
#include "console/backup/client/facade/backup_facade.h"
#include "console/backup/client/facade/request_records.h"
#include "console/backup/client/quarlen_command.h"
#include "console/backup/client/status_message.h"
#include "console/backup/client/transport/lv_ostwain.h"
#include "console/backup/model/backup_server.h"
#include "console/backup/model/backup_servers_storage.h"
#include "console/backup/model/hypervisor.h"
#include "console/backup/model/mail_notification_rule.h"
#include "console/backup/model/storage_pool_info.h"
#include "console/model/events/rules/server_event_rule_action.h"
#include "console/model/events/rules/server_event_rule_actions_storage.h"
#include "console/model/events/rules/server_event_rule_descriptor.h"
#include "console/services/localization/localization_manager.h"
#include "foundation/sync/critical_section_owner.h"
#include "platform/backup/frame.h"
#include "platform/os/dynamic_library.h"
#include "platform/os/waitable.h"
#include "tests/backup_client/tests/backup_transport_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/temporary_folder.h"

namespace {

using OstwainEntry = uint32_t (*)(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, const void*,
                                  uint32_t);

// Runs each test against a real server process with a logged-in session. Send takes the full way
// through the binding and waits, Registered only enters a command in the manager's table, and
// `send_` calls the library directly.
class BackupClientThroughTheTransport : public backup_transport_testing::BackupTransportTest {
 protected:
  static void SetUpTestSuite() { BackupTransportTest::SetUpTestSuite(); }

  void SetUp() override {
    BackupTransportTest::SetUp();
    // The library's entry itself, for the tests of what it does on its own.
    ASSERT_EQ(library_.Open(backup_transport_testing::kLibrary), 0u) << library_.error_text();
    send_ = library_.FunctionNamed<OstwainEntry>("ostwain");
    ASSERT_NE(send_, nullptr);
    // A failed ASSERT inside a helper returns from that helper alone; the wrapper makes SetUp stop
    // as well.
    ASSERT_NO_FATAL_FAILURE(StartAndLogIn());
  }

  // Starts the server on the data folder, connects to it and logs in.
  void StartAndLogIn() {
    // Also used after a restart. It replaces both the model and the connection number, so
    // delegates made earlier still point at the old model.
    ASSERT_NO_FATAL_FAILURE(StartServer());
    serverModel_ = LoggedIn();
    connection_ = serverModel_->GetConnection();
    ASSERT_NE(connection_, 0u);
  }

  // Makes a new delegate for each command, which is handed over through SetReceiver; the tests do
  // not delete it.
  IDelegateBase* ToServer() { return new CallbackBaseDelegate<BackupServer>(serverModel_); }

  // A command of `code` registered for `receiver`, not sent.
  SharedPtr<QuarlenCommand> Registered(uint32_t code, IDelegateBase* receiver) {
    // Once registered, the command can be found by its context. A test can therefore answer it
    // with a frame of its own although no request went out.
    const SharedPtr<QuarlenCommand> command(new QuarlenCommand());
    command->SetCode(code);
    command->SetReceiver(receiver);
    GetBreviskCommandManager().RegisterCommand(command);
    return command;
  }

  // Sends the command through the binding on the server's connection and waits for its
  // completion; an empty pointer when it was not sent or not completed in time.
  SharedPtr<QuarlenCommand> Send(uint32_t code, const void* payload, uint32_t size,
                                 IDelegateBase* receiver) {
    const SharedPtr<QuarlenCommand> command(new QuarlenCommand());
    command->SetCode(code);
    command->SetBuffer(payload, size);
    command->SetConnection(connection_);
    command->SetValue2(serverModel_->GetSessionID());
    command->SetReceiver(receiver);
    // Nonzero means the command was not sent, so there is no completion to wait for.
    if (SendQuarlenCommand(command) != 0) return SharedPtr<QuarlenCommand>();
    // Waits up to ten seconds. Completion says only that an answer was handled, and a refusal
    // completes too, so callers still have to look at GetResponse.
    if (os::WaitForOne(command->GetCompletionEvent(), 10000) != os::kWaitObject0)
      return SharedPtr<QuarlenCommand>();
    return command;
  }

  // Must stay open as long as `send_` is used, since that pointer leads into the library. Being
  // declared before the model, it is also destroyed after it.
  os::DynamicLibrary library_;
  OstwainEntry send_ = nullptr;
  uint32_t connection_ = 0;
  SharedPtr<BackupServer> serverModel_;
};

TEST_F(BackupClientThroughTheTransport, APingIsAnsweredWithSuccess) {
  // The count before the command is the baseline, so the test does not depend on the table being
  // empty.
  const std::size_t pending = SettledPendingCount();
  const SharedPtr<QuarlenCommand> ping = Send(OSQ_TEST_PING, nullptr, 0, ToServer());
  ASSERT_NE(ping.Get(), nullptr);
  EXPECT_TRUE(ping->GetResponse()->IsSucceeded());
  EXPECT_EQ(SettledPendingCount(), pending) << "a handled command leaves the table";
}

TEST_F(BackupClientThroughTheTransport, ThePoolsVolumesComeFromTheServersFileSystem) {
  BACKUP_SERVER_CLIENT_INFO client;
  SharedPtr<StoragePoolInfo> pool(new StoragePoolInfo(client, connection_, 0x77));
  // The receiver is the pool and not the server model, so the volumes of the answer end up in
  // `pool`.
  const SharedPtr<QuarlenCommand> command =
      Send(OSQ_STORAGE_GET_VOLUMES, nullptr, 0, new CallbackBaseDelegate<StoragePoolInfo>(pool));
  ASSERT_NE(command.Get(), nullptr);
  EXPECT_TRUE(command->GetResponse()->IsSucceeded());
  const SharedPtr<VolumeList> volumes = pool->GetVolumes();
  ASSERT_EQ(volumes->size(), 1u);
  const VolumeInfo& volume = *(*volumes)[0];
  EXPECT_EQ(volume.GetName(), "C:\\");
  EXPECT_TRUE(volume.IsAvailable());
  EXPECT_GT(volume.GetTotalSize(), 0u);
  EXPECT_LE(volume.GetFreeSpace(), volume.GetTotalSize());
  EXPECT_EQ(volume.GetLowestFlagIndex(), 0);
  // rfind with position 0 is a test for the beginning of the text: the volume's name followed by
  // the second separator.
  EXPECT_EQ(pool->GetVolumesText("#", "|").rfind("C:\\|", 0), 0u);
}

TEST_F(BackupClientThroughTheTransport, AMailRuleReadBackAfterARestartEqualsWhatWasSent) {
  const std::optional<MailNotificationRule> sent =
      MailNotificationRule::Make("smtp.example.org", "backup@example.org", "ops@example.org", 2525);
  ASSERT_TRUE(sent.has_value());
  const SharedPtr<QuarlenCommand> set =
      Send(OSQ_BACKUP_SERVER_SET_MAIL_NOTIFICATION_RULE, sent->bytes.data(),
           static_cast<uint32_t>(sent->bytes.size()), ToServer());
  ASSERT_NE(set.Get(), nullptr);
  ASSERT_TRUE(set->GetResponse()->IsSucceeded()) << set->GetResponse()->GetMessage();

  // kill -9 and a new start on the same data folder, on a new port.
  send_(connection_, 0, 0, 0, OSQ_CONNECT_FINISH, nullptr, 0);
  // SIGKILL leaves the server no chance to save on exit, so the rule must already be in the data
  // folder when the set command is answered.
  server_.Stop(SIGKILL);
  ASSERT_NO_FATAL_FAILURE(StartAndLogIn());
  // The restart brought a new model that was never given `sent`, so the values checked below come
  // from the server's answer.
  const SharedPtr<QuarlenCommand> get =
      Send(OSQ_BACKUP_SERVER_GET_MAIL_NOTIFICATION_RULE, nullptr, 0, ToServer());
  ASSERT_NE(get.Get(), nullptr);
  EXPECT_TRUE(get->GetResponse()->IsSucceeded());
  // The backup server object keeps the rule as its "smtp" action's properties.
  const SharedPtr<ServerEventRuleActionPlugin> mail =
      serverModel_->GetEventRuleDescriptor()->GetAction()->GetPlugin();
  EXPECT_EQ(mail->GetPropertyValue("smtpHost"), "smtp.example.org");
  EXPECT_EQ(mail->GetPropertyValue("mailFrom"), "backup@example.org");
  EXPECT_EQ(mail->GetPropertyValue("recepient"), "ops@example.org");
  EXPECT_EQ(mail->GetPropertyValue("smtpPort"), "2525");

  // Ten bytes where the server wants 1581. The refusal is an ordinary answer: the command
  // completes, and the reason is in its message.
  const uint8_t wrongSize[10] = {};
  const SharedPtr<QuarlenCommand> refused =
      Send(OSQ_BACKUP_SERVER_SET_MAIL_NOTIFICATION_RULE, wrongSize, sizeof wrongSize, ToServer());
  ASSERT_NE(refused.Get(), nullptr);
  EXPECT_EQ(refused->GetResponse()->GetMessage(),
            "The operation failed! a mail rule is 1581 bytes, not 10");
}

TEST_F(BackupClientThroughTheTransport, AFailedStatusReachesTheCallerWithTheServersText) {
  BackupServerListEntry entry;
  BACKUP_SERVER_CLIENT_INFO agent;
  SharedPtr<Hypervisor> hypervisor(new Hypervisor(entry, agent));
  // The server does not support this code and answers with a failure that names it in hexadecimal.
  // The hypervisor gets no volumes from such an answer, so its list stays null.
  const SharedPtr<QuarlenCommand> command =
      Send(OSQ_CLIENT_ADD_MAIL_NOTIFICATION_RULE, nullptr, 0, new CallbackBaseDelegate<Hypervisor>(hypervisor));
  ASSERT_NE(command.Get(), nullptr);
  const QuarlenResponse::Snapshot response = command->GetResponse()->Read();
  EXPECT_EQ(response.result, QuarlenResponse::kResultFailed);
  EXPECT_EQ(response.message, "The operation failed! unsupported command 0x8009");
  EXPECT_EQ(hypervisor->GetVolumes().Get(), nullptr);
}

TEST_F(BackupClientThroughTheTransport, ACommandOnAClosedConnectionIsNotSent) {
  // The number is kept after the close to show that the library refuses it afterwards, both for a
  // command and for a second finish.
  const uint32_t closed = connection_;
  ASSERT_EQ(send_(closed, 0, 0, 0, OSQ_CONNECT_FINISH, nullptr, 0), 0u);
  // The connection is finished, so the fixture must not go on offering its number.
  connection_ = 0;
  EXPECT_NE(send_(closed, 0x77, 0, 5, OSQ_TEST_PING, nullptr, 0), 0u);
  EXPECT_NE(send_(closed, 0, 0, 0, OSQ_CONNECT_FINISH, nullptr, 0), 0u);
  // Connect records: nobody listens, no NUL within the record, too short, none.
  const std::vector<uint8_t> nowhere = backup_requests::ConnectRequest("127.0.0.1:1");
  EXPECT_NE(send_(0, 0, 0, 0, OSQ_CONNECT_TO_SERVER, nowhere.data(),
                  static_cast<uint32_t>(nowhere.size())),
            0u);
  // One byte less than the record leaves its final NUL outside the given size. The library has to
  // stop at that size and not read on to find the NUL.
  EXPECT_NE(send_(0, 0, 0, 0, OSQ_CONNECT_TO_SERVER, nowhere.data(),
                  static_cast<uint32_t>(nowhere.size() - 1)),
            0u);
  EXPECT_NE(send_(0, 0, 0, 0, OSQ_CONNECT_TO_SERVER, nowhere.data(), 4), 0u);
  EXPECT_NE(send_(0, 0, 0, 0, OSQ_CONNECT_TO_SERVER, nullptr, 0), 0u);
}

// A raw connection to the server's port.
int Dial(int port) {
  // The caller owns the descriptor and closes it. Close-on-exec keeps it out of child processes,
  // which would otherwise hold the connection open after that close.
  const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0)
      << std::strerror(errno);
  return s;
}

TEST_F(BackupClientThroughTheTransport, HostilePeersAreCutOffAndTheServerGoesOnAnswering) {
  // A header announcing 4 GiB, then a header cut short, then a connection that only waits.
  const int oversized = Dial(port_);
  // The length comes first in the 20-byte header, lowest byte first: four 0xFF bytes announce
  // 4294967295 bytes of payload. The rest is zero.
  const uint8_t header[20] = {0xFF, 0xFF, 0xFF, 0xFF};
  ASSERT_EQ(send(oversized, header, sizeof header, MSG_NOSIGNAL), 20);
  char byte = 0;
  // A result of 0 is the orderly end of the connection. No payload was sent, so the server must
  // have decided on the header alone.
  EXPECT_EQ(recv(oversized, &byte, 1, 0), 0) << "the server closed the connection";
  close(oversized);
  const int cut = Dial(port_);
  // Sends 7 of the 20 header bytes, taken from the zero part, so the header is incomplete rather
  // than oversized.
  ASSERT_EQ(send(cut, header + 4, 7, MSG_NOSIGNAL), 7);
  // Ends the sending direction only: the server sees that the header will not be completed, and
  // the test can still read the server's close.
  shutdown(cut, SHUT_WR);
  EXPECT_EQ(recv(cut, &byte, 1, 0), 0);
  close(cut);
  // Stays open and silent during the ping. A server that handled one connection after another
  // would be stuck here, and the ping would time out.
  const int idle = Dial(port_);

  const SharedPtr<QuarlenCommand> ping = Send(OSQ_TEST_PING, nullptr, 0, ToServer());
  ASSERT_NE(ping.Get(), nullptr);
  EXPECT_TRUE(ping->GetResponse()->IsSucceeded());
  close(idle);
}


// A backup server that sends what it likes: the test listens on a loopback port of its own, the
// library connects there for a second backup-server model, and the test writes frames to it.
class BackupServerModelAgainstAHostilePeer : public BackupClientThroughTheTransport {
 protected:
  // The real server is started first, so both models exist side by side. The listener must be
  // ready before Connect, and the accept follows it.
  void SetUp() override {
    BackupClientThroughTheTransport::SetUp();
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener_, 1), 0);
    // The port was left at zero for the system to choose, and this call reads the chosen one back
    // for the model's HostID.
    ASSERT_EQ(getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length), 0);
    // The plain connect goes to the model's port, the peer's. The library connects before the
    // test accepts: the backlog holds the connection.
    hostile_->SetHostID(HostID("", "127.0.0.1", std::to_string(ntohs(address.sin_port))));
    const SharedPtr<QuarlenResponse> connected(new QuarlenResponse());
    ASSERT_EQ(BackupFacade::Connect(hostile_, connected), 0);
    peer_ = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(peer_, 0);
    // Events that answer no command reach the server of their connection in the storage.
    ASSERT_TRUE(GetBackupServersStorage().AddServer(hostile_));
  }
  void TearDown() override {
    // The library's side is finished before the sockets are closed and before the base class takes
    // down its part.
    send_(hostile_->GetConnection(), 0, 0, 0, OSQ_CONNECT_FINISH, nullptr, 0);
    // A test that has closed the peer itself sets it to -1, which is skipped here.
    if (peer_ >= 0) close(peer_);
    close(listener_);
    BackupClientThroughTheTransport::TearDown();
  }

  // Writes one frame to the library as the peer.
  void Write(uint32_t context, uint32_t code, const std::vector<uint8_t>& payload,
             uint32_t sender = 9, uint32_t addressee = 0) {
    ASSERT_TRUE(backup_transport::WriteFrame(peer_, sender, addressee, context, code,
                                             payload.data(), static_cast<uint32_t>(payload.size())));
  }
  // Frames on one connection are delivered in order on one thread: once a ping written after
  // them is answered, the earlier frames have been handled.
  void AwaitEarlierFrames() {
    // The ping is registered but not sent; the echo below carries its context and completes it.
    // Earlier frames must have been written before this call.
    const SharedPtr<QuarlenCommand> ping =
        Registered(OSQ_TEST_PING, new CallbackBaseDelegate<BackupServer>(hostile_));
    Write(ping->GetContext(), OSQ_TEST_ECHO, {});
    ASSERT_EQ(os::WaitForOne(ping->GetCompletionEvent(), 10000), os::kWaitObject0);
  }
  IDelegateBase* ToHostile() { return new CallbackBaseDelegate<BackupServer>(hostile_); }

  // A status message: status at 4, code at 8, the description from 12 with its NUL.
  static std::vector<uint8_t> QuarlenStatus(uint32_t status, uint32_t code, const std::string& text) {
    // The first four bytes stay zero. With an empty text the message is 13 bytes long: the 12
    // fixed ones and the NUL.
    std::vector<uint8_t> payload(12);
    backup_transport::PutLittleEndian(payload.data() + 4, status, 4);
    backup_transport::PutLittleEndian(payload.data() + 8, code, 4);
    payload.insert(payload.end(), text.begin(), text.end());
    payload.push_back(0);
    return payload;
  }
  // Builds a client list whose announced count may differ from the entries it holds. Entry i
  // starts at 4 + 97 * i, so two entries make 198 bytes, with the client ids 100 and 101.
  static std::vector<uint8_t> ClientList(uint32_t announced, uint32_t entries) {
    std::vector<uint8_t> list(4 + 97 * entries);
    backup_transport::PutLittleEndian(list.data(), announced, 4);
    for (uint32_t i = 0; i < entries; ++i) {
      uint8_t* entry = list.data() + 4 + 97 * i;
      backup_transport::PutLittleEndian(entry, 2, 4);       // an agent
      backup_transport::PutLittleEndian(entry + 4, 100 + i, 4);
      entry[8] = 1;                                         // online
    }
    return list;
  }

  // Port 1 is replaced in SetUp, before the connect, by the port of the listener.
  SharedPtr<BackupServer> hostile_{new BackupServer(HostID("", "127.0.0.1", "1"))};
  int listener_ = -1;
  int peer_ = -1;
};

TEST_F(BackupServerModelAgainstAHostilePeer, ListsThatLieAboutTheirCountAreDropped) {
  const SharedPtr<QuarlenCommand> lying = Registered(OSQ_BACKUP_SERVER_GET_CLIENTS, ToHostile());
  const SharedPtr<QuarlenCommand> huge = Registered(OSQ_BACKUP_SERVER_GET_CLIENTS, ToHostile());
  const SharedPtr<QuarlenCommand> honest = Registered(OSQ_BACKUP_SERVER_GET_CLIENTS, ToHostile());
  // Three entries would need 4 + 3 * 97 = 295 bytes, but the payload has 198. The whole list is
  // dropped, not just the missing entry.
  Write(lying->GetContext(), OSQ_BACKUP_SERVER_CLIENTS_LIST, ClientList(3, 2));
  Write(huge->GetContext(), OSQ_BACKUP_SERVER_CLIENTS_LIST, ClientList(0xFFFFFFFF, 1));
  Write(honest->GetContext(), OSQ_BACKUP_SERVER_CLIENTS_LIST, ClientList(2, 2));
  // The honest list is written last on the same connection, so its completion shows that the two
  // before it have been dealt with.
  ASSERT_EQ(os::WaitForOne(honest->GetCompletionEvent(), 10000), os::kWaitObject0);
  EXPECT_FALSE(lying->IsHandled());
  EXPECT_FALSE(huge->IsHandled());
  ASSERT_EQ(hostile_->GetAgentCount(), 2);
  EXPECT_EQ(hostile_->GetAgent(1)->GetClientID(), 101u);
  // Both models live in one process, so a list from one connection must not end up in the other's
  // model.
  EXPECT_EQ(serverModel_->GetAgentCount(), 0) << "the other server's model is untouched";
}

TEST_F(BackupServerModelAgainstAHostilePeer, AFloodOfLongEventsStaysBounded) {
  // The text of an event starts at offset 340. Without a NUL its end can come only from the
  // payload's size and the record limit.
  std::vector<uint8_t> event(340 + 1024 * 1024, 'e');  // a megabyte of text without its NUL
  backup_transport::PutLittleEndian(event.data() + 4, 3, 4);
  // Context 0 belongs to no command, so these frames arrive as events. 300 are written, and
  // exactly kMaxEvents are left.
  for (int i = 0; i < 300; ++i) Write(0, OSQ_STATUS_EVENT_NOTIFICATION, event);
  // Neither this event, with 7 in place of 3 at offset 4, nor the three-byte one after it may be
  // kept.
  std::vector<uint8_t> other(400, 0);
  backup_transport::PutLittleEndian(other.data() + 4, 7, 4);
  Write(0, OSQ_STATUS_EVENT_NOTIFICATION, other);
  Write(0, OSQ_STATUS_EVENT_NOTIFICATION, {3, 0, 0});
  ASSERT_NO_FATAL_FAILURE(AwaitEarlierFrames());
  const SharedPtr<EventNotificationList> events = hostile_->GetEvents();
  ASSERT_EQ(events->size(), BackupServer::kMaxEvents);
  for (const SharedPtr<EventNotification>& kept : *events)
    ASSERT_LE(kept->GetSize(), EventNotification::kMaxRecordSize);
  // The newest event is still one of the flood, which shows that the two odd ones were not added.
  // Its text is cut to what the record limit leaves after the first 340 bytes.
  EXPECT_EQ(events->back()->GetText(), std::string(EventNotification::kMaxRecordSize - 340, 'e'));
}

TEST_F(BackupServerModelAgainstAHostilePeer, ShortRecordsLeaveTheirCommandsToTheirTimeOut) {
  const SharedPtr<QuarlenCommand> version = Registered(OSQ_BACKUP_SERVER_GET_VERSION, ToHostile());
  const SharedPtr<QuarlenCommand> rule = Registered(OSQ_BACKUP_SERVER_GET_MAIL_NOTIFICATION_RULE, ToHostile());
  const SharedPtr<QuarlenCommand> status = Registered(OSQ_CONSOLE_CHECK_LOGIN, ToHostile());
  // Each of the three answers is one byte short: 87 of 88, 1580 of 1581 and 11 of 12.
  Write(version->GetContext(), OSQ_BACKUP_SERVER_VERSION, std::vector<uint8_t>(87, 2));
  Write(rule->GetContext(), OSQ_BACKUP_SERVER_MAIL_NOTIFICATION_RULE, std::vector<uint8_t>(1580, 'x'));
  Write(status->GetContext(), OSQ_STATUS_MSG, std::vector<uint8_t>(11, 0));
  ASSERT_NO_FATAL_FAILURE(AwaitEarlierFrames());
  // A short answer does not complete its command, not even as failed. The command stays in the
  // table, which is why the same context can be answered again below.
  EXPECT_FALSE(version->IsHandled());
  EXPECT_FALSE(rule->IsHandled());
  EXPECT_FALSE(status->IsHandled());
  // The short version record was filled with 2, so a zero here shows that none of it was stored.
  EXPECT_EQ(hostile_->GetVersionInfo().U8(8), 0);

  // The same commands answered whole: a refused version, then the accepted one.
  std::vector<uint8_t> record(88, 0);
  // Bytes 8, 9 and 10 and the number at 12 are the version shown in the message, here 2.3.1.2228.
  record[8] = 2;
  record[9] = 3;
  record[10] = 1;
  backup_transport::PutLittleEndian(record.data() + 12, 2228, 4);
  Write(version->GetContext(), OSQ_BACKUP_SERVER_VERSION, record);
  ASSERT_EQ(os::WaitForOne(version->GetCompletionEvent(), 10000), os::kWaitObject0);
  // Unlike a short record, a whole one with a refused version completes the command, with a failed
  // result and a message.
  EXPECT_EQ(version->GetResponse()->GetResult(), QuarlenResponse::kResultFailed);
  EXPECT_NE(version->GetResponse()->GetMessage().find("RuvidEvurar version 2.3.1.2228 \r\n"),
            std::string::npos);
  const SharedPtr<QuarlenCommand> second = Registered(OSQ_BACKUP_SERVER_GET_VERSION, ToHostile());
  // Only this number changes, from 2228 to 2227, and that is enough for the version to be
  // accepted.
  backup_transport::PutLittleEndian(record.data() + 12, 2227, 4);
  Write(second->GetContext(), OSQ_BACKUP_SERVER_VERSION, record);
  ASSERT_EQ(os::WaitForOne(second->GetCompletionEvent(), 10000), os::kWaitObject0);
  EXPECT_TRUE(second->GetResponse()->IsSucceeded());
  EXPECT_TRUE(hostile_->GetVersionInfo().IsAccepted());
}

TEST_F(BackupServerModelAgainstAHostilePeer, APeerThatDiesMidFrameLeavesTheModelAsItWas) {
  const SharedPtr<QuarlenCommand> ids = Registered(OSQ_CONNECT_TO_SERVER, ToHostile());
  // The payload is empty because the ids are in the frame's header: the addressee 5 becomes the
  // session id and the sender 7 the target id.
  Write(ids->GetContext(), OSQ_CLIENT_CONNECT_CLIENT_ACCEPTED, {}, 7, 5);
  ASSERT_EQ(os::WaitForOne(ids->GetCompletionEvent(), 10000), os::kWaitObject0);
  EXPECT_EQ(hostile_->GetSessionID(), 5u);
  EXPECT_EQ(hostile_->GetTargetID(), 7u);
  const SharedPtr<QuarlenCommand> cut = Registered(OSQ_BACKUP_SERVER_GET_CLIENTS, ToHostile());
  // The header is built by hand because WriteFrame would send a complete frame. The length stands
  // at 0, the context at 12 and the code at 16.
  std::vector<uint8_t> header(20, 0);
  backup_transport::PutLittleEndian(header.data(), 4 + 97, 4);
  backup_transport::PutLittleEndian(header.data() + 12, cut->GetContext(), 4);
  backup_transport::PutLittleEndian(header.data() + 16, OSQ_BACKUP_SERVER_CLIENTS_LIST, 4);
  ASSERT_EQ(send(peer_, header.data(), header.size(), MSG_NOSIGNAL), 20);
  // Two of the announced 101 bytes follow, so the connection ends even before the count is
  // complete.
  ASSERT_EQ(send(peer_, "\x01\x00", 2, MSG_NOSIGNAL), 2);
  close(peer_);
  // Keeps TearDown from closing the number again, which could belong to another descriptor by
  // then.
  peer_ = -1;
  // The library's reader ends with the connection; the model stays as it was.
  EXPECT_FALSE(cut->IsHandled());
  EXPECT_EQ(hostile_->GetAgentCount(), 0);
  EXPECT_EQ(hostile_->GetSessionID(), 5u);
  const SharedPtr<QuarlenCommand> ping = Send(OSQ_TEST_PING, nullptr, 0, ToServer());
  ASSERT_NE(ping.Get(), nullptr) << "the real server's connection goes on";
}

TEST_F(BackupServerModelAgainstAHostilePeer, APrivateItemIsJudgedByItsOwnAnswerNotTheCallers) {
  // Two online pools of the peer's.
  const SharedPtr<QuarlenCommand> clients = Registered(OSQ_BACKUP_SERVER_GET_CLIENTS, ToHostile());
  std::vector<uint8_t> list = ClientList(2, 2);
  // Turns the two agents of ClientList into storage pools by changing the kind from 2 to 1. Their
  // ids stay 100 and 101.
  for (uint32_t i = 0; i < 2; ++i) backup_transport::PutLittleEndian(list.data() + 4 + 97 * i, 1, 4);
  Write(clients->GetContext(), OSQ_BACKUP_SERVER_CLIENTS_LIST, list);
  ASSERT_EQ(os::WaitForOne(clients->GetCompletionEvent(), 10000), os::kWaitObject0);
  ASSERT_EQ(hostile_->GetStoragePoolCount(), 2);

  // The caller's response reports success before the call; the first pool's own answer is a
  // failure, which ends the loop: the second pool is never asked.
  const SharedPtr<QuarlenResponse> response(new QuarlenResponse());
  response->SetResult(QuarlenResponse::kResultSuccess);
  // Starts as the opposite of the expected 1, so the check below fails if the call never sets it.
  EQuarlenResponse result = kQuarlenResponseOk;
  // The call blocks until its request is answered, and this thread has to give the answer as the
  // peer. `result` is read only after the join, so it needs no lock.
  std::thread worker([&] { result = BackupFacade::GetStoragePoolsInfo(hostile_, true, response); });
  const std::optional<backup_transport::Frame> first = backup_transport::ReadFrame(peer_);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->code, OSQ_STORAGE_GET_INFO);
  EXPECT_EQ(first->addressee, 100u) << "the first pool's client id";
  Write(first->context, OSQ_STATUS_MSG, QuarlenStatus(1, 2, "pool 100 is broken"));
  worker.join();
  EXPECT_EQ(result, 1);
  EXPECT_EQ(response->GetStatus(), QuarlenResponse::kStatusAnswered);
  EXPECT_EQ(response->GetMessage(), "") << "the private answer's text stays its own";
  uint8_t byte = 0;
  // With MSG_DONTWAIT, -1 with EAGAIN means an open connection with nothing to read; 0 would mean
  // that it was closed. The join comes first, so a later request cannot be missed.
  EXPECT_EQ(recv(peer_, &byte, 1, MSG_DONTWAIT), -1) << "nothing more was sent";
  EXPECT_EQ(errno, EAGAIN);
}

TEST_F(BackupServerModelAgainstAHostilePeer, AHypervisorThatTimesOutAfterAnAnsweredOneLetsTheLoopGoOn) {
  // Two online agents, each with a Hyper-V server.
  const SharedPtr<QuarlenCommand> clients = Registered(OSQ_BACKUP_SERVER_GET_CLIENTS, ToHostile());
  Write(clients->GetContext(), OSQ_BACKUP_SERVER_CLIENTS_LIST, ClientList(2, 2));
  ASSERT_EQ(os::WaitForOne(clients->GetCompletionEvent(), 10000), os::kWaitObject0);
  EQuarlenResponse servers = kQuarlenResponseFailed;
  std::thread asking([&] {
    servers = BackupFacade::GetAgentsServers(hostile_, false, SharedPtr<QuarlenResponse>(new QuarlenResponse()));
  });
  // The agents are asked one after the other: the second request comes after the first answer, so
  // each frame is answered before the next is read.
  for (int agent = 0; agent < 2; ++agent) {
    const std::optional<backup_transport::Frame> ask = backup_transport::ReadFrame(peer_);
    ASSERT_TRUE(ask.has_value());
    ASSERT_EQ(ask->code, OSQ_CLIENT_GET_SERVERS);
    // A list with a single server of 136 bytes: the count at 0, the kind at 4 and the name from 8.
    std::vector<uint8_t> list(4 + 136);
    backup_transport::PutLittleEndian(list.data(), 1, 4);
    backup_transport::PutLittleEndian(list.data() + 4, 1, 4);  // a Hyper-V server
    const std::string name = "HV" + std::to_string(agent);
    std::memcpy(list.data() + 8, name.data(), name.size());
    Write(ask->context, OSQ_CLIENT_GET_SERVERS_RESULT, list);
  }
  asking.join();
  ASSERT_EQ(servers, 0);
  ASSERT_EQ(hostile_->GetHypervisors()->size(), 2u);

  // The first hypervisor answers, the second never does: with the shared response already
  // reporting success the loop goes on past the time-out and ends with status 0.
  const SharedPtr<QuarlenResponse> response(new QuarlenResponse());
  EQuarlenResponse result = kQuarlenResponseFailed;
  {
    // With a manual clock the minute of the time-out passes at once. The block ends before the
    // checks, which puts the usual clock back; the override is declared second and so goes before
    // the clock it uses.
    os::ManualClock clock;
    os::ScopedClockOverride override(clock);
    std::thread worker([&] { result = BackupFacade::GetHypervisorsInfo(hostile_, false, response); });
    const std::optional<backup_transport::Frame> first = backup_transport::ReadFrame(peer_);
    ASSERT_TRUE(first.has_value());
    // Only the name at offset 132 is filled in; the zero byte behind it ends the text.
    std::vector<uint8_t> host(1001);
    std::memcpy(host.data() + 132, "HV0", 3);
    Write(first->context, OSQ_CLIENT_INFO, host);
    // The second request is read to show that the loop got this far, and is left without an
    // answer.
    const std::optional<backup_transport::Frame> second = backup_transport::ReadFrame(peer_);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->code, OSQ_CLIENT_GET_INFO);
    // The worker must already be waiting when the time moves. If the clock were advanced earlier,
    // the time-out would be counted from the later time and would not run out.
    clock.AwaitBlockedWaiters(1);
    clock.Advance(60000);
    worker.join();
  }
  EXPECT_EQ(result, 0);
  EXPECT_EQ(response->GetStatus(), QuarlenResponse::kStatusAnswered);
  EXPECT_EQ((*hostile_->GetHypervisors())[0]->GetServerName(), "HV0");
  // The hypervisor that timed out keeps its empty name although the call as a whole returned 0.
  EXPECT_EQ((*hostile_->GetHypervisors())[1]->GetServerName(), "");
}

}  // namespace

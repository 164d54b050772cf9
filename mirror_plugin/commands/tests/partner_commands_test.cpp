/*
 * Checks how commands from a mirror partner are packed into 16-byte CDBs, named, and answered by
 * the device. The dispatch tests build a SCSI record, attach a session, hand it to the device,
 * then read back the status, the sense bytes and the captured log lines. PartnerDevice stands in
 * for the device: its override records which receiver was asked for and returns a chosen result,
 * so the dispatcher is tested apart from the receivers, while Receive runs the real ones directly.
 * The session must be attached before the call, because the sender is judged from it. Log counts
 * add up over a test unless the logger is cleared.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "mirror_plugin/commands/partner_commands.h"
#include "mirror_plugin/link/link_credentials.h"
#include "mirror_plugin/link/partner_command_codes.h"
#include "mirror_plugin/link/partner_payloads.h"
#include "mirror_plugin/link/partner_wire.h"
#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/runtime/refusal_limits.h"
#include "mirror_plugin/runtime/tests/capture_logger.h"
#include "mirror_plugin/runtime/tests/scoped_refusal_limits.h"
#include "mirror_plugin/tasks/ssc_request_task.h"
#include "mirror_plugin/testing/partner_control_record.h"
#include "mirror_plugin/testing/partner_nodes.h"
#include "platform/os/clock.h"
#include "platform/os/thread.h"
#include "platform/storage_service/plugin_api/command_status.h"
#include "platform/storage_service/plugin_api/scsi_command.h"
#include "platform/storage_service/plugin_api/session_info.h"

namespace duplane {
namespace {

using testing::Control;
using testing::SessionList;

// PartnerDevice registers its first partner under this name and the sessions log in with it. The
// match is by exact letter case, so both sides must use this constant.
constexpr char kPartner[] = "iqn.2026-12.local.lumivane:node-b";

// Both directions are compared with literal bytes. A plain round trip would still pass if encoder
// and decoder shared the same wrong layout.
TEST(PartnerWire, CdbsByBytes) {
  struct Case {
    PartnerControlCdb control;
    std::vector<uint8_t> bytes;
  };
  // The multi-byte values are little-endian here: 0x0102 becomes 02 01 in bytes 2 and 3, and the
  // 64-bit value fills bytes 6 to 13 from its lowest byte. Bytes 4, 5, 14 and 15 stay zero even
  // when the fields are all ones.
  const Case controls[] = {
      {{2, 1, 0}, {0xF3, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {{82, 0x0102, 0x1122334455667788ull},
       {0xF3, 82, 0x02, 0x01, 0, 0, 0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0, 0}},
      {{0xFF, 0xFFFF, ~0ull},
       {0xF3, 0xFF, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0}},
  };
  for (const Case& c : controls) {
    uint8_t cdb[16];
    EncodePartnerControlCdb(c.control, cdb);
    EXPECT_EQ(std::vector<uint8_t>(cdb, cdb + 16), c.bytes);
    EXPECT_EQ(DecodePartnerControlCdb(c.bytes.data()), c.control);
  }
  struct WriteCase {
    PartnerWriteCdb write;
    std::vector<uint8_t> bytes;
  };
  // Unlike the control CDB, the write CDB is big-endian: the block address takes bytes 2 to 9, the
  // count bytes 10 to 13, the type byte 14. So block 9984, which is 0x2700, shows as 27 00 in
  // bytes 8 and 9.
  const WriteCase writes[] = {
      {{0x0102030405060708ull, 0x0A0B0C0D, 2},
       {0xF2, 0, 1, 2, 3, 4, 5, 6, 7, 8, 0x0A, 0x0B, 0x0C, 0x0D, 2, 0}},
      {{9984, 16, 1}, {0xF2, 0, 0, 0, 0, 0, 0, 0, 0x27, 0x00, 0, 0, 0, 16, 1, 0}},
  };
  for (const WriteCase& c : writes) {
    uint8_t cdb[16];
    EncodePartnerWriteCdb(c.write, cdb);
    EXPECT_EQ(std::vector<uint8_t>(cdb, cdb + 16), c.bytes);
    EXPECT_EQ(DecodePartnerWriteCdb(c.bytes.data()), c.write);
  }
  // 0x2A is the standard WRITE(10) opcode and the other bytes are zero. Both decoders must yield
  // nothing for an opcode that is not their own.
  const uint8_t other[16] = {0x2A};
  EXPECT_FALSE(DecodePartnerControlCdb(other));
  EXPECT_FALSE(DecodePartnerWriteCdb(other));
}

TEST(PartnerCommands, NamesAndDescriptionsByCode) {
  EXPECT_STREQ(GetPartnerCommandName(2), "COMMAND_HA_IS_DEVICE_READY");
  EXPECT_STREQ(GetPartnerCommandDescription(2), "Check if device is ready");
  EXPECT_STREQ(GetPartnerCommandName(86), "COMMAND_HA_TARGET_PORT_GROUP_STATE_CHANGED_NOTIFY");
  EXPECT_STREQ(GetPartnerCommandDescription(36),
               "A partner hes requested the local node to grant an one-time authentication "
               "credentials");
  // Code 82 has no name of its own, yet it counts as a command code below. Having a name and being
  // a command are separate questions, so a missing name must not be used to reject a code.
  EXPECT_STREQ(GetPartnerCommandName(82), "unknown request 0x52");
  EXPECT_STREQ(GetPartnerCommandDescription(82), "Command 0x52 is not supported");
  EXPECT_STREQ(GetPartnerCommandName(0), "unknown request 0x0");
  EXPECT_TRUE(IsPartnerCommandCode(82));
  // 33, 41 and 45 lie between 2, which has a name, and 82, which is accepted, so a simple range
  // test in IsPartnerCommandCode would fail here.
  for (uint8_t code : {0, 1, 33, 41, 45, 87, 200, 255}) EXPECT_FALSE(IsPartnerCommandCode(code));
  // Each thread has its own default text.
  const char* mine = GetPartnerCommandName(0x58);
  os::Thread other;
  std::string theirs;
  ASSERT_EQ(other.Start([&] {
    // Copied into a string while the thread still runs, because the returned text belongs to that
    // thread.
    theirs = GetPartnerCommandName(0x59);
    return 0u;
  }),
            os::kErrorSuccess);
  // The join must come before theirs is read. It also comes before mine is checked, so that a
  // buffer shared between threads would by then read 0x59 instead of 0x58.
  other.Join(os::kInfinite);
  EXPECT_STREQ(mine, "unknown request 0x58");
  EXPECT_EQ(theirs, "unknown request 0x59");
}

TEST(PartnerCommands, AuthTypesChannelsAndIds) {
  // Starts at a value that is no auth type, so that the 0 stored for "none" is seen to be written.
  uint32_t type = 9;
  EXPECT_EQ(ParseAuthType("none", &type), 0u);
  EXPECT_EQ(type, 0u);
  EXPECT_EQ(ParseAuthType("chap", &type), 0u);
  EXPECT_EQ(type, 1u);
  EXPECT_EQ(ParseAuthType("MUTUALCHAP", &type), 0u);
  EXPECT_EQ(type, 2u);
  // Set back to 9 so that the check after the refusals shows that a refused name leaves the output
  // untouched.
  type = 9;
  for (const char* bad : {"Mutual Chap", "CHAP ", "", "CHAPS"}) {
    EXPECT_EQ(ParseAuthType(bad, &type), 87u) << bad;
  }
  // The explicit length keeps the zero byte and the x after it, six characters in all. A
  // comparison that stopped at the zero byte would see CHAP and accept it.
  EXPECT_EQ(ParseAuthType(std::string("CHAP\0x", 6), &type), 87u);
  EXPECT_EQ(type, 9u);

  // An empty list yields a word, not an empty string. Otherwise the three fields of a channel are
  // joined by $ and the channels by semicolons, with none after the last.
  EXPECT_EQ(FormatChannelList({}), "Empty");
  EXPECT_EQ(FormatChannelList({{"127.1.0.2", 3260, 1}, {"127.1.0.3", 3261, 0}}),
            "127.1.0.2$3260$1;127.1.0.3$3261$0");

  // Sixteen hexadecimal digits and the terminating zero.
  char first[17], second[17];
  EXPECT_EQ(GenerateUniqueId(first), 1);
  GenerateUniqueId(second);
  EXPECT_EQ(std::strlen(first), 16u);
  // Digits are not lower case, so this accepts 0 to 9 and A to F and rejects a to f.
  for (char c : std::string(first)) EXPECT_TRUE(std::isxdigit(c) && !std::islower(c)) << first;
  EXPECT_STRNE(first, second);

  // Declared before the partner that is given its address, so it is destroyed after it.
  CHADevice owner;
  testing::PartnerHold partner(&owner, 1, kPartner);
  partner->SetSyncStatus(1);
  EXPECT_TRUE(IsPartnerSyncStatusEqual(partner, 1));
  EXPECT_FALSE(IsPartnerSyncStatusEqual(partner, 3));
}

// A device with one partner whose side effects can be watched: receivers are recorded, shutdowns
// counted, and the polling state set by hand.
class PartnerDevice final : public CHADevice {
 public:
  explicit PartnerDevice(uint32_t type = SYNCH_MIRROR) {
    set_node(1, type);
    // The partner list is changed under the writer lock here and in the two methods below, the
    // same lock for adding and removing.
    partner_lock.enter_writer();
    m_PartnerNodes.push_back(testing::PartnerNodeFor(this, 1, 1, kPartner));
    partner_lock.leave_writer();
  }
  // The partner made by the constructor. It stays at the front because AddPartner appends and
  // DropLastPartner takes from the back.
  CHAPartnerNode* partner() { return m_PartnerNodes.front(); }
  // One more synchronous partner, in step.
  CHAPartnerNode* AddPartner(uint32_t id, const std::string& name) {
    partner_lock.enter_writer();
    m_PartnerNodes.push_back(testing::PartnerNodeFor(this, id, SYNCH_MIRROR, name));
    partner_lock.leave_writer();
    m_PartnerNodes.back()->SetSyncStatus(HA_SYNC_STATUS_SYNCHRONIZED);
    return m_PartnerNodes.back();
  }
  // Undoes one AddPartner. The pointer is taken before the pop, and the reference is given up
  // after the lock is left. Called without a preceding AddPartner it would empty the list that
  // partner() reads from.
  void DropLastPartner() {
    partner_lock.enter_writer();
    CHAPartnerNode* last = m_PartnerNodes.back();
    m_PartnerNodes.pop_back();
    partner_lock.leave_writer();
    last->dereference();
  }
  std::string TargetName() const override { return "iqn.2026-12.local.lumivane:mirror"; }

  // What the recording receiver returns next. Tests set it to see how the dispatcher turns each
  // result into a status.
  uint32_t receiver_result = 0;
  std::vector<uint8_t> receivers;
  std::function<void(uint8_t)> while_receiving;  // runs inside each receiver, once recorded
  // Replaces the real receivers for commands that come through the dispatcher. The result 777 is
  // this class's own marker for a receiver that fills in the status itself, which the dispatcher
  // must then leave alone.
  uint32_t RunPartnerReceiver(uint8_t code, ssc::LUMIVANE_SCSI_COMMAND* command) override {
    receivers.push_back(code);
    if (while_receiving) while_receiving(code);
    if (receiver_result == 777) command->m_ScsiStatus = ssc::kScsiBusy;  // sets its own status
    return receiver_result;
  }
  // The device's own receiver of `code`, past the recording above.
  uint32_t Receive(uint8_t code, ssc::LUMIVANE_SCSI_COMMAND* command) {
    // The qualified name bypasses virtual dispatch. An unqualified call would land in the override
    // above and merely record the code.
    return CHADevice::RunPartnerReceiver(code, command);
  }
  bool polling = false;
  bool IsSyncProgressPollingActive() override { return polling; }
  int shutdowns = 0;
  // Counts the request instead of carrying it out, so a test can tell a refusal that also takes
  // the node down from a plain one.
  void ShutdownCurrentNode(bool, bool, CHAPartnerNode*, bool) override { ++shutdowns; }
};

// A tracker with a fixed state. A non-zero answer is returned before the state is touched, as a
// tracker that fails would do. The field values all differ, so two swapped fields would show in
// the encoded reply.
struct Tracker final : CChangedBlockTracker {
  uint32_t answer = 0;
  uint32_t GetReplicationState(ReplicationState* state) override {
    if (answer != 0) return answer;
    state->status = 3;
    state->pending = 4;
    state->last_replicated = 0x0102030405060708ull;
    state->replicating = 9;
    state->next_scheduled = 1700000000;
    return 0;
  }
};

class PartnerDispatch : public ::testing::Test {
 protected:
  // Counts the captured lines that contain the text. A line counts once however often the text
  // occurs in it.
  size_t Lines(const std::string& text) {
    size_t n = 0;
    for (const std::string& line : logger.lines()) n += line.find(text) != std::string::npos;
    return n;
  }
  // Must be declared before use_logger, which takes its address: members are destroyed in reverse
  // order, so the logger outlives its user.
  testing::CaptureLogger logger;
  testing::ScopedServiceLogger use_logger{&logger};
};

TEST_F(PartnerDispatch, ReceiverResultsBecomeStatusAndSense) {
  struct Case {
    uint32_t result;
    uint8_t status;
    ssc::SenseCode sense;
    const char* log;
  };
  // Sense is given as key, additional code and qualifier. A result of 24 becomes 5/0x21/0 with a
  // line about the length, 50 becomes 0x0B/0xA1/0 with a line about the version, while 5 and 1627
  // report a check condition with all-zero sense and are told apart by the log.
  const Case cases[] = {
      {0, ssc::kScsiGood, {0, 0, 0}, nullptr},
      {5, ssc::kScsiCheckCondition, {0, 0, 0}, "Access is denied. There is no such partner as"},
      {24, ssc::kScsiCheckCondition, {5, 0x21, 0}, "v. 2 command but the command length is"},
      {50, ssc::kScsiCheckCondition, {0x0B, 0xA1, 0},
       "version  number(0x2) is invalid. The local node has a 0x8A version."},
      {1627, ssc::kScsiCheckCondition, {0, 0, 0}, "Handler failed during execution!"},
      {777, ssc::kScsiBusy, {0, 0, 0}, nullptr},  // the receiver's own status stays
      // A result without sense of its own, left without a status, is a failure all the same.
      {31, ssc::kScsiCheckCondition, {0, 0, 0}, "Unable to process the"},
  };
  // Each case's line is counted: every line is written.
  const testing::ScopedRefusalLimits every_line(testing::ScopedRefusalLimits::WithLogInterval(0));
  PartnerDevice device;
  SessionList session(kPartner, "");
  for (const Case& c : cases) {
    // Without this, lines of earlier cases would add to the count expected below.
    logger.Clear();
    device.receiver_result = c.result;
    // The version 2 given here is the one quoted in the expected log texts, as "v. 2" and as 0x2.
    Control command(COMMAND_HA_IS_DEVICE_READY, 2);
    command.record.m_SessionInfo = &session.bytes;
    device.OnScsiOp_CustomControl(&command.record);
    EXPECT_EQ(command.record.m_ScsiStatus, c.status) << c.result;
    if (c.status == ssc::kScsiCheckCondition) {
      EXPECT_EQ(command.Sense(), c.sense) << c.result;
      EXPECT_EQ(command.record.m_RequestStatus, ssc::kRequestErrorWithSense);
    }
    if (c.log != nullptr) {
      EXPECT_EQ(Lines(c.log), 1u) << c.result;
    }
  }
  // The failures came from the receivers' results: every case got as far as a receiver, none was
  // turned away before it.
  EXPECT_EQ(device.receivers.size(), std::size(cases));
}

TEST_F(PartnerDispatch, SendersAreKnownPartnersThatProvedTheLinkOnceThePartnerHoldsItsSecret) {
  PartnerDevice device;
  // Both flags together make a link proof. The cases below show that either one alone is refused
  // once the partner holds the secret.
  constexpr uint32_t kLink = ssc::kAuthenticationPartnerLink | ssc::kAuthenticationMutual;
  struct Case {
    const char* what;
    std::string initiator, chap_user;
    uint32_t flags;
    bool holds_link_secret, accepted;
  };
  // The initiator name must match in every case. Once the secret is held, the CHAP user must also
  // be the partner's name and both flags must be set: the row without mutual CHAP has the right
  // name and user and still fails. While no secret is held, the name alone is enough, and a link
  // proof does no harm.
  const Case cases[] = {
      {"a partner without the link secret, by its name", kPartner, "", 0, false, true},
      {"another letter case", "IQN.2026-12.local.lumivane:node-b", "", 0, false, false},
      {"no partner", "iqn.2026-12.local.lumivane:mallory", "", 0, false, false},
      {"the partner's link proof", kPartner, kPartner, kLink, true, true},
      {"no CHAP where the partner holds the secret", kPartner, "", 0, true, false},
      {"a client's CHAP under the partner's name", kPartner, "someone", ssc::kAuthenticationMutual, true, false},
      {"the partner's name as a client CHAP user", kPartner, kPartner, ssc::kAuthenticationMutual, true, false},
      {"a link proof without mutual CHAP", kPartner, kPartner, ssc::kAuthenticationPartnerLink, true, false},
      {"another partner's link proof", kPartner, "iqn.2026-12.local.lumivane:node-c", kLink, true, false},
      {"a link proof where the partner holds no secret yet", kPartner, kPartner, kLink, false, true},
  };
  for (const Case& c : cases) {
    device.partner()->SetLinkSecretHeld(c.holds_link_secret);
    device.receivers.clear();
    device.receiver_result = 0;
    SessionList session(c.initiator, c.chap_user, c.flags);
    Control command(COMMAND_HA_HB_PING);
    command.record.m_SessionInfo = &session.bytes;
    device.OnScsiOp_CustomControl(&command.record);
    // A refused sender must not reach a receiver at all. The status alone would not show that,
    // since a command could run and then be reported as failed.
    EXPECT_EQ(device.receivers.size(), c.accepted ? 1u : 0u) << c.what;
    EXPECT_EQ(command.record.m_ScsiStatus, c.accepted ? ssc::kScsiGood : ssc::kScsiCheckCondition)
        << c.what;
  }
  Control internal(COMMAND_HA_HB_PING);
  device.OnScsiOp_CustomControl(&internal.record);  // no session at all
  EXPECT_EQ(internal.record.m_ScsiStatus, ssc::kScsiCheckCondition);
  // Counted over the whole test, as the logger is not cleared between the cases.
  EXPECT_EQ(Lines("its sessions are told apart by the initiator name only"), 1u);
}

// A partner given a link secret (at the mirror's creation, or by the administrator's pairing),
// or one that joined a running mirror, must prove one: while this node holds none with it (it
// lost it), a session of its name that proves nothing sends no command at all, the links'
// probes neither (anyone may log in by its name), and the refusals are logged a line an
// interval. Its link's proof makes it the partner's again.
TEST_F(PartnerDispatch, APartnerThatMustProveItsLinkSendsNothingUnproven) {
  // Far beyond any reading of the clock an earlier test's refusal left in the log's count.
  os::ManualClock clock(uint64_t{1} << 41);
  os::ScopedClockOverride use_clock(clock);
  PartnerDevice device;
  device.partner()->SetMustProveLink(true);
  SessionList by_name(kPartner, "");
  size_t codes = 0;
  // An int, not a uint8_t: an 8-bit counter would wrap from 255 to 0 and the loop would not end.
  for (int code = 1; code < 256; ++code) {
    if (!IsPartnerCommandCode(uint8_t(code))) continue;
    // Counted rather than written as a constant, so that the number expected in the log below
    // follows the set of command codes.
    ++codes;
    device.receivers.clear();
    Control command(static_cast<uint8_t>(code));
    command.record.m_SessionInfo = &by_name.bytes;
    device.OnScsiOp_CustomControl(&command.record);
    EXPECT_TRUE(device.receivers.empty()) << GetPartnerCommandName(uint8_t(code));
    EXPECT_EQ(command.record.m_ScsiStatus, ssc::kScsiCheckCondition) << GetPartnerCommandName(uint8_t(code));
  }
  // The log takes the first refusal's line and counts the others until its interval is over:
  // the next line says how many it left out (an impostor may send without end).
  EXPECT_EQ(Lines("its session did not prove that partner's link credentials"), 1u);
  // Advancing by exactly one interval must be enough for the next refusal to be written.
  clock.Advance(kDefaultRefusalLogIntervalMilliseconds);
  Control after_interval(COMMAND_HA_HB_PING);
  after_interval.record.m_SessionInfo = &by_name.bytes;
  device.OnScsiOp_CustomControl(&after_interval.record);
  EXPECT_EQ(after_interval.record.m_ScsiStatus, ssc::kScsiCheckCondition);
  EXPECT_EQ(Lines("its session did not prove that partner's link credentials"), 2u);
  // The first refusal had its own line, so codes - 1 were left out. The ping after the interval
  // writes this line and is not part of its count.
  EXPECT_EQ(Lines("(" + std::to_string(codes - 1) + " more refusals like it since its last line"), 1u);
  EXPECT_EQ(Lines("its sessions are told apart by the initiator name only"), 0u) << "no older mirror's";

  constexpr uint32_t kLink = ssc::kAuthenticationPartnerLink | ssc::kAuthenticationMutual;
  // The device is unchanged and the partner must still prove its link. What differs is the
  // session, which now carries the partner's name as CHAP user and both flags.
  SessionList proved(kPartner, kPartner, kLink);
  Control ping(COMMAND_HA_HB_PING);
  ping.record.m_SessionInfo = &proved.bytes;
  device.receivers.clear();
  device.OnScsiOp_CustomControl(&ping.record);
  EXPECT_EQ(device.receivers, std::vector<uint8_t>{COMMAND_HA_HB_PING}) << "the link's proof";
}

TEST_F(PartnerDispatch, CodesWithoutReceiverAndMalformedRecords) {
  // Each code's line is counted: every line is written.
  const testing::ScopedRefusalLimits every_line(testing::ScopedRefusalLimits::WithLogInterval(0));
  PartnerDevice device;
  SessionList session(kPartner, "");
  // A code without a receiver is not an error to the sender: the status is good, the request
  // status stays pending, and the log line is the only sign of it.
  for (uint8_t code : {0, 1, 33, 87, 0xFF}) {
    Control command(code);
    command.record.m_SessionInfo = &session.bytes;
    device.OnScsiOp_CustomControl(&command.record);
    EXPECT_EQ(command.record.m_ScsiStatus, ssc::kScsiGood) << int(code);
    EXPECT_EQ(command.record.m_RequestStatus, ssc::kRequestPending) << int(code);
  }
  EXPECT_TRUE(device.receivers.empty());
  EXPECT_EQ(Lines("The request is not supported!"), 5u);

  Control short_cdb(COMMAND_HA_HB_PING);
  short_cdb.record.m_SessionInfo = &session.bytes;
  // One more than the 16 bytes of a partner CDB. The length is refused with 5/0x24/0, a different
  // sense from the data length errors below.
  short_cdb.record.CdbLength = 17;
  device.OnScsiOp_CustomControl(&short_cdb.record);
  EXPECT_EQ(short_cdb.Sense(), (ssc::SenseCode{5, 0x24, 0}));

  Control lying(COMMAND_HA_HB_PING, 1, 16);
  lying.record.m_SessionInfo = &session.bytes;
  lying.buffer.Size = 8;  // says 16 bytes, brings 8
  device.OnScsiOp_CustomControl(&lying.record);
  EXPECT_EQ(lying.Sense(), (ssc::SenseCode{5, 0x21, 0}));
  Control missing(COMMAND_HA_HB_PING, 1, 16);
  missing.record.m_SessionInfo = &session.bytes;
  // The command announces 16 bytes but has no buffer descriptor. That must end like a buffer that
  // is too small, before anything reads the descriptor.
  missing.record.m_DataBuffers.Count = 0;
  device.OnScsiOp_CustomControl(&missing.record);
  EXPECT_EQ(missing.Sense(), (ssc::SenseCode{5, 0x21, 0}));
  EXPECT_TRUE(device.receivers.empty());
}

TEST_F(PartnerDispatch, ReplicationStatisticsOnlyFromARunningTracker) {
  SessionList session(kPartner, "");
  Tracker tracker;
  struct Case {
    const char* what;
    uint32_t node_type, tracker_state, length, answer;
    uint8_t status;
    ssc::SenseCode sense;
  };
  // States 1 and 2 both serve the statistics, state 0 does not. A buffer of 16 bytes is refused as
  // a length error, while a wrong node type and a failing tracker give a check condition with zero
  // sense.
  const Case cases[] = {
      {"running", SYNCH_MIRROR, 1, 32, 0, ssc::kScsiGood, {}},
      {"stopped but usable", SYNCH_MIRROR, 2, 32, 0, ssc::kScsiGood, {}},
      {"a 16-byte buffer", SYNCH_MIRROR, 1, 16, 0, ssc::kScsiCheckCondition, {5, 0x21, 0}},
      {"no running tracker", SYNCH_MIRROR, 0, 32, 0, ssc::kScsiCheckCondition, {0, 0, 0}},
      {"a heartbeat node", HEARTBEAT_NODE, 1, 32, 0, ssc::kScsiCheckCondition, {0, 0, 0}},
      {"tracker says not running", SYNCH_MIRROR, 1, 32, 6643, ssc::kScsiCheckCondition, {}},
      {"tracker fails", SYNCH_MIRROR, 1, 32, 1627, ssc::kScsiCheckCondition, {}},
  };
  for (const Case& c : cases) {
    // Made anew for each case because the node type is fixed in the constructor. The tracker is
    // declared outside the loop and so outlives every device that points to it.
    PartnerDevice device(c.node_type);
    device.change_tracker = &tracker;
    device.tracker_state = c.tracker_state;
    tracker.answer = c.answer;
    Control command(COMMAND_HA_GET_REPLICATION_STATS, 1, c.length);
    command.record.m_SessionInfo = &session.bytes;
    device.OnScsiOp_CustomControl(&command.record);
    EXPECT_EQ(command.record.m_ScsiStatus, c.status) << c.what;
    if (c.status == ssc::kScsiCheckCondition) {
      EXPECT_EQ(command.Sense(), c.sense) << c.what;
    }
    if (c.status == ssc::kScsiGood) {
      // Little-endian: two 32-bit fields, then three 64-bit ones, 32 bytes in all. The last is
      // 1700000000, or 0x6553F100, hence 00 F1 53 65 from byte 24.
      const std::vector<uint8_t> expected = {3, 0, 0, 0, 4, 0, 0, 0, 8, 7, 6, 5, 4, 3, 2, 1, 9, 0,
                                             0, 0, 0, 0, 0, 0, 0, 0xF1, 0x53, 0x65, 0, 0, 0, 0};
      EXPECT_EQ(command.data, expected) << c.what;
    }
    // The dispatcher answers this command itself, so nothing is recorded even when it succeeds.
    EXPECT_TRUE(device.receivers.empty());
  }
}

// Calls the receivers directly, so the raw result is seen before the dispatcher turns it into a
// status.
TEST_F(PartnerDispatch, LateReceiversCheckSenderLengthAndVersionInTheirOrder) {
  struct Case {
    const char* what;
    uint8_t code;
    uint16_t version;
    uint32_t length;
    uint64_t parameter;
    bool partner;
    uint32_t result;
  };
  // Rows that break two rules at once show which check comes first. Three bytes with version 2
  // give 24 for a vote, which checks the length first, but 50 for a metadata change, which checks
  // the version first. The port group change takes any sender, yet still refuses version 2.
  const Case cases[] = {
      {"a vote with 3 bytes of version 2", COMMAND_HA_GET_NODE_MAJORITY_OWNERSHIP, 2, 3, 0, true,
       24},
      {"a vote of version 2", COMMAND_HA_GET_NODE_MAJORITY_OWNERSHIP, 2, 4, 0, true, 50},
      {"a vote from no partner", COMMAND_HA_GET_NODE_MAJORITY_OWNERSHIP, 1, 4, 0, false, 5},
      {"a vote", COMMAND_HA_GET_NODE_MAJORITY_OWNERSHIP, 1, 4, 0, true, 0},
      {"a metadata change with 3 bytes of version 2", COMMAND_HA_CHANGE_SNAPSHOT_METADATA, 2, 3,
       0, true, 50},
      {"a metadata change with 3 bytes", COMMAND_HA_CHANGE_SNAPSHOT_METADATA, 1, 3, 0, true, 24},
      {"a failover type of version 2", COMMAND_HA_SET_FAILOVER_CONF_TYPE, 2, 0, 1, true, 50},
      {"an unknown failover type", COMMAND_HA_SET_FAILOVER_CONF_TYPE, 1, 0, 2, true, 1627},
      {"the node-majority failover type", COMMAND_HA_SET_FAILOVER_CONF_TYPE, 1, 0, 1, true, 0},
      {"a preparation of version 3", COMMAND_HA_PREPARE_BEFORE_SNAPSHOT, 3, 4, 0, true, 50},
      {"a preparation with 3 bytes", COMMAND_HA_PREPARE_BEFORE_SNAPSHOT, 1, 3, 0, true, 24},
      {"a port group change of version 2", COMMAND_HA_TARGET_PORT_GROUP_STATE_CHANGED_NOTIFY, 2,
       0, 0, false, 50},
      {"a port group change from anyone", COMMAND_HA_TARGET_PORT_GROUP_STATE_CHANGED_NOTIFY, 1,
       0, 0x0E0002, false, 0},
  };
  PartnerDevice device;
  SessionList partner(kPartner, ""), stranger("iqn.2026-12.local.lumivane:mallory", "");
  for (const Case& c : cases) {
    Control command(c.code, c.version, c.length, c.parameter);
    command.record.m_SessionInfo = c.partner ? &partner.bytes : &stranger.bytes;
    EXPECT_EQ(device.Receive(c.code, &command.record), c.result) << c.what;
    if (c.code == COMMAND_HA_GET_NODE_MAJORITY_OWNERSHIP && c.result == 0) {
      // The vote is returned as the 32-bit value 1, lowest byte first.
      EXPECT_EQ(command.data, (std::vector<uint8_t>{1, 0, 0, 0})) << c.what;
    }
  }
  // One line for two port group changes: the one of version 2 is refused before it gets to the
  // filter.
  EXPECT_EQ(Lines("ALUA filter is not initialized, but change notify has been received!"), 1u);

  // A notice that is not a partner's version-1 notice of 4 bytes is dropped without a word,
  // and leaves its status as it was.
  for (const auto& [version, length, session] :
       {std::tuple{1, 4u, &stranger}, std::tuple{2, 4u, &partner}, std::tuple{1, 3u, &partner}}) {
    logger.Clear();
    Control notice(COMMAND_HA_PARTNER_NOTIFICATION, static_cast<uint16_t>(version), length);
    notice.record.m_SessionInfo = &session->bytes;
    // Set beforehand to a status that a receiver's success or refusal would not leave, so that an
    // untouched record can be recognised. Each of the three notices breaks a single condition: the
    // sender, the version or the length.
    notice.record.m_ScsiStatus = ssc::kScsiBusy;
    device.Receive(COMMAND_HA_PARTNER_NOTIFICATION, &notice.record);
    EXPECT_EQ(notice.record.m_ScsiStatus, ssc::kScsiBusy);
    EXPECT_EQ(Lines("notification code"), 0u);
  }
}

// A partner asks this node, its synchronizer, how far its synchronisation has come: the answer
// says synchronizing only while this node runs a synchronisation towards it. Started again after
// a kill, the node runs none, yet may hold the partner's own word "synchronizing", taken when
// their link came up: echoed back, that word kept the partner waiting for good for a copy nobody
// made. What the node holds of the partner stays as it was.
TEST_F(PartnerDispatch, TheSynchronizerAnswersSynchronizingOnlyWhileItSynchronizesTheAsker) {
  struct Case {
    uint32_t held, answered;
  };
  // Only the third row differs between held and answered: no synchronisation runs in this test, so
  // a held "synchronizing" is reported as not synchronized.
  const Case cases[] = {
      {HA_SYNC_STATUS_SYNCHRONIZED, HA_SYNC_STATUS_SYNCHRONIZED},
      {HA_SYNC_STATUS_NOT_SYNCHRONIZED, HA_SYNC_STATUS_NOT_SYNCHRONIZED},
      {HA_SYNC_STATUS_SYNCHRONIZING, HA_SYNC_STATUS_NOT_SYNCHRONIZED},
  };
  PartnerDevice device;
  SessionList session(kPartner, "");
  for (const Case& c : cases) {
    device.partner()->SetSyncStatus(c.held);
    for (const uint16_t version : {1, 2}) {
      // The record size depends on the version, and the buffer must match it for the answer to be
      // decoded below.
      const uint32_t size = version == 1 ? kSyncStatusRecordSizeV1 : kSyncStatusRecordSizeV2;
      Control request(COMMAND_HA_SYNCHRONIZATION_STATUS_AND_PROGRESS_REQUEST, version, size);
      request.record.m_SessionInfo = &session.bytes;
      ASSERT_EQ(device.Receive(COMMAND_HA_SYNCHRONIZATION_STATUS_AND_PROGRESS_REQUEST, &request.record), 0u);
      EXPECT_EQ(DecodeSyncStatusRecord(version, request.data.data()).status, c.answered)
          << "held " << c.held << ", version " << version;
    }
    // The answer is corrected on its way out, not by changing what is stored for the partner.
    EXPECT_EQ(device.partner()->GetSyncStatus(), c.held);
  }
}

// A partner's notice that a third node missed a write takes that node out of step here, and marks
// the range for it; a notice of no range (the partner gave the node up without a write) only
// takes it out.
TEST_F(PartnerDispatch, AFailedWriteNoticeTakesTheNodeOutAndMarksOnlyARange) {
  constexpr char kThird[] = "iqn.2026-12.local.lumivane:node-c";
  PartnerDevice device;
  SessionList partner(kPartner, "");
  for (const uint32_t sectors : {0u, 8u}) {
    logger.Clear();
    // The ids are 2 and 10, so the two rounds do not share one. The node starts in step, which
    // makes its leaving visible.
    CHAPartnerNode* third = device.AddPartner(2 + sectors, kThird);
    Control notice(COMMAND_HA_REMOTE_WRITE_TO_PARTNER_FAILED_NOTIFY, 1, kFailedWriteRecordSize);
    notice.data = EncodeFailedWriteRecord(kThird, 64, sectors);
    // The assignment above may give the vector new storage, so the descriptor must be pointed at
    // it again. Otherwise it would still refer to the old bytes.
    notice.buffer.Ptr = notice.data.data();
    notice.record.m_SessionInfo = &partner.bytes;
    EXPECT_EQ(device.Receive(COMMAND_HA_REMOTE_WRITE_TO_PARTNER_FAILED_NOTIFY, &notice.record), 0u)
        << sectors;
    EXPECT_EQ(third->GetSyncStatus(), HA_SYNC_STATUS_NOT_SYNCHRONIZED) << sectors;
    uint64_t marked = 0;
    third->SyncBitMap().GetChangedRegionsCount(&marked);
    // The eight sectors from 64 to 71 count as one changed region, not as eight.
    EXPECT_EQ(marked, sectors != 0 ? 1u : 0u) << sectors;
    EXPECT_EQ(Lines("Unable to mark the region"), 0u) << sectors;
    // The next round adds a node of the same name, so this one has to leave the list first. The
    // pointer third must not be used after this.
    device.DropLastPartner();
  }
}

// A notice that a node missed a write, naming a node this one no longer lists (removed here
// while the sender still wrote to it), is answered done: refused, its sender counted this node
// failed and shut it down although it was in step.
TEST_F(PartnerDispatch, AFailedWriteNoticeOfANodeNoLongerListedIsAnsweredDone) {
  PartnerDevice device;
  SessionList partner(kPartner, "");
  device.partner()->SetSyncStatus(HA_SYNC_STATUS_SYNCHRONIZED);
  for (const uint32_t sectors : {0u, 8u}) {
    Control notice(COMMAND_HA_REMOTE_WRITE_TO_PARTNER_FAILED_NOTIFY, 1, kFailedWriteRecordSize);
    notice.data = EncodeFailedWriteRecord("iqn.2026-12.local.lumivane:removed", 64, sectors);
    notice.buffer.Ptr = notice.data.data();
    notice.record.m_SessionInfo = &partner.bytes;
    EXPECT_EQ(device.Receive(COMMAND_HA_REMOTE_WRITE_TO_PARTNER_FAILED_NOTIFY, &notice.record), 0u) << sectors;
    // The sender of the notice is itself a partner here. Its own state must not change because the
    // node it names is unknown.
    EXPECT_EQ(device.partner()->GetSyncStatus(), HA_SYNC_STATUS_SYNCHRONIZED) << sectors;
  }
}

// A partner data write with everything its record points to. The record holds the addresses of
// this object's sense bytes, data and descriptor, so a Write must stay where it was built and not
// be copied.
struct Write {
  // The block count in the CDB and the data length are separate arguments, so that a test can make
  // them disagree.
  Write(uint64_t lba, uint32_t blocks, uint8_t type, uint32_t length) : data(length, 0x5A) {
    EncodePartnerWriteCdb({lba, blocks, type}, record.m_Cdb);
    record.m_Length = ssc::kScsiCommandLength;
    record.CdbLength = 16;
    record.m_SenseInfoBuffer = sense;
    record.m_SenseInfoBufferLength = sizeof sense;
    record.m_DataTransferLength = length;
    record.m_DirectionFlags = ssc::kDataOut;
    buffer = {length, 0, data.data()};
    record.m_DataBuffers = {1, 0, &buffer};
  }
  // Reads fixed-format sense data: the key is the low half of byte 2, the additional code and its
  // qualifier are bytes 12 and 13.
  ssc::SenseCode Sense() const { return {uint8_t(sense[2] & 0x0F), sense[12], sense[13]}; }
  ssc::LUMIVANE_SCSI_COMMAND record{};
  uint8_t sense[18] = {};
  std::vector<uint8_t> data;
  ssc::BufferDescriptor buffer{};
};

TEST_F(PartnerDispatch, DataWritesThatAreRefusedOrIgnored) {
  SessionList partner(kPartner, "");
  SessionList client("iqn.2026-12.local.lumivane:client", "");
  CTaskPool pool;
  struct Case {
    const char* what;
    uint32_t node_type;
    const SessionList* session;
    uint8_t write_type;
    uint32_t length;
    uint8_t status;
    ssc::SenseCode sense;
    int shutdowns;
  };
  // Type 1 on a replica is ignored but answered good. Type 2 without a running synchronisation is
  // refused and also asks for a shutdown, the one row that does. The last row brings 511 bytes for
  // one block of 512.
  const Case cases[] = {
      {"from a client", SYNCH_MIRROR, &client, 1, 512, ssc::kScsiCheckCondition, {5, 0x20, 0}, 0},
      {"internal", SYNCH_MIRROR, nullptr, 3, 512, ssc::kScsiCheckCondition, {5, 0x20, 0}, 0},
      {"type 1 on a replica", 2, &partner, 1, 512, ssc::kScsiGood, {}, 0},
      {"type 2 without polling", SYNCH_MIRROR, &partner, 2, 512, ssc::kScsiCheckCondition,
       {0x0B, 0x04, 0}, 1},
      {"data shorter than the count", SYNCH_MIRROR, &partner, 3, 511, ssc::kScsiCheckCondition,
       {5, 0x24, 0}, 0},
  };
  for (const Case& c : cases) {
    PartnerDevice device(c.node_type);
    Write write(8, 1, c.write_type, c.length);
    write.record.m_SessionInfo = c.session != nullptr ? &c.session->bytes : nullptr;
    CSscRequestTask task;
    task.Initialize(&device, &write.record, kSscRequestFromPartner, &pool, nullptr, nullptr);
    // The call returns 0 even for a refused write. The outcome is in the record's status and
    // sense, so the return value must not be read as success.
    EXPECT_EQ(device.OnScsiOp_CustomWrite(&task), 0u) << c.what;
    EXPECT_EQ(write.record.m_ScsiStatus, c.status) << c.what;
    if (c.status == ssc::kScsiCheckCondition) {
      EXPECT_EQ(write.Sense(), c.sense) << c.what;
    }
    EXPECT_EQ(device.shutdowns, c.shutdowns) << c.what;
    // Refused and ignored writes must leave no entry behind in the barrier.
    EXPECT_EQ(device.m_BlocksBarrier.size(), 0u);
  }
}

}  // namespace
}  // namespace duplane

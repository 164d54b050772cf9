// Hostile or broken PDUs: the engine refuses or closes the connection, and keeps serving
// everyone else. Data digests, which libiscsi does not offer, are checked here as well.
#include <functional>

#include "platform/storage_service/iscsi/tests/raw_initiator.h"
#include "platform/storage_service/iscsi/tests/target_fixture.h"

namespace storage_service::iscsi {
namespace {

using namespace std::string_literals;

// How a case is expected to end, which decides what the test body reads from the connection. In
// the first two the connection is lost; in the last it must remain usable.
enum class Outcome {
  kClosed,           // the connection ends without an answer
  kLoginRefused,     // a Login Response with the status, then the end
  kRejectedAndAlive  // a Reject, and the session answers a NOP-Out afterwards
};

// One table row. The rows are filled by position, so a field added in the middle shifts the values
// after it.
struct MalformedCase {
  const char* description;
  bool after_login;  // sent in the full feature phase
  // Returns nothing, so a failed send inside a case shows up through the checks on the outcome
  // that follow.
  std::function<void(RawInitiator&)> send;
  Outcome outcome;
  // Status class in the high byte and detail in the low one, as LoginStatusOf builds it: class 2
  // with detail 5 gives 0x0205. Read for kLoginRefused alone.
  uint16_t login_status = 0;
  friend void PrintTo(const MalformedCase& c, std::ostream* os) { *os << c.description; }
};

// GoogleTest builds a new fixture object for each case, and the test body starts an engine each
// time, so what one bad PDU does to a target cannot carry over into the next case.
class MalformedPduTest : public TargetFixture,
                         public ::testing::WithParamInterface<MalformedCase> {};

TEST_P(MalformedPduTest, IsRefusedWithoutHarmingTheService) {
  const MalformedCase& c = GetParam();
  StartEngine();
  {
    // Lives in its own block so that its destructor closes the socket before the engine is tried
    // with an ordinary login.
    RawInitiator raw(engine_->port());
    ASSERT_TRUE(raw.connected());
    Header response;
    std::string data;
    if (c.after_login) {
      ASSERT_TRUE(LogIn(raw, kTargetName)) << c.description;
    }
    c.send(raw);
    switch (c.outcome) {
      case Outcome::kClosed:
        // ClosedByTarget counts a receive error as closed, not just an orderly end. TCP may reset
        // a connection that is closed with received bytes still unread, which can happen when a
        // PDU is refused halfway.
        EXPECT_TRUE(raw.ClosedByTarget()) << c.description;
        break;
      case Outcome::kLoginRefused:
        // Asserted, not expected: without an answer the header would hold nothing meaningful to
        // compare.
        ASSERT_TRUE(raw.Receive(&response, &data)) << c.description;
        EXPECT_EQ(response[bhs::kOpcode], uint8_t(Opcode::kLoginResponse));
        EXPECT_EQ(LoginStatusOf(response), c.login_status) << c.description;
        EXPECT_TRUE(raw.ClosedByTarget()) << c.description;
        break;
      case Outcome::kRejectedAndAlive: {
        ASSERT_TRUE(raw.Receive(&response, &data)) << c.description;
        EXPECT_EQ(response[bhs::kOpcode], uint8_t(Opcode::kReject)) << c.description;
        // Immediate, so it takes no command number of its own and the target can answer it out of
        // CmdSN order. The echoed "ping" shows that the stream is still aligned on PDU boundaries
        // after the Reject.
        Header nop = CommandHeader(uint8_t(Opcode::kNopOut) | bhs::kImmediateBit, 2);
        ASSERT_TRUE(raw.Send(nop, "ping"));
        ASSERT_TRUE(raw.Receive(&response, &data)) << c.description;
        EXPECT_EQ(response[bhs::kOpcode], uint8_t(Opcode::kNopIn));
        EXPECT_EQ(data, "ping");
        break;
      }
    }
  }
  // The harm looked for here is to others: the same engine must still admit a new, well-behaved
  // session.
  IscsiContext context = NewContext();
  EXPECT_TRUE(Connect(context.get())) << "after " << c.description;
}

INSTANTIATE_TEST_SUITE_P(
    Pdus, MalformedPduTest,
    ::testing::Values(
        MalformedCase{"a login data segment beyond 8 KiB", false,
                      [](RawInitiator& raw) {
                        Header h = LoginHeader();
                        // RawInitiator::Send fills in the length only when it is zero, so this one
                        // stays. No data follows, so the target has to decide from the header
                        // instead of waiting for 16777215 bytes.
                        Store24(h.data() + bhs::kDataSegmentLength, 0xffffff);
                        raw.Send(h);
                      },
                      Outcome::kClosed},
        MalformedCase{"a SCSI command before any login", false,
                      [](RawInitiator& raw) { raw.Send(WriteHeader(512, 1)); }, Outcome::kClosed},
        MalformedCase{"a login with the largest AHS", false,
                      [](RawInitiator& raw) {
                        Header h = LoginHeader();
                        // The field counts four-byte words, so 255 announces 1020 bytes; SendBytes
                        // below supplies exactly that many, as Send knows nothing of an AHS.
                        h[bhs::kTotalAhsLength] = 0xff;
                        raw.Send(h, {});
                        raw.SendBytes(std::string(255 * 4, 'a'));
                      },
                      Outcome::kClosed},
        MalformedCase{"an unsupported protocol version", false,
                      [](RawInitiator& raw) { raw.Send(LoginHeader(3), LoginText(kTargetName)); },
                      Outcome::kLoginRefused, 0x0205},
        MalformedCase{"login text that is not key=value", false,
                      [](RawInitiator& raw) { raw.Send(LoginHeader(), "garbage"s); },
                      Outcome::kLoginRefused, 0x0200},
        MalformedCase{"a key offered twice in one login request", false,
                      [](RawInitiator& raw) {
                        // The s suffix keeps the NULs inside the literal; as a plain C string the
                        // text would end at the first one and lose the second offer.
                        raw.Send(LoginHeader(),
                                 LoginText(kTargetName,
                                           "MaxBurstLength=262144\0MaxBurstLength=65536\0"s));
                      },
                      Outcome::kLoginRefused, 0x0200},
        MalformedCase{"a key offered again in the login's next request", false,
                      [](RawInitiator& raw) {
                        Header stay = LoginHeader();
                        // No transit bit, so the login stays in the operational stage and a second
                        // request can follow.
                        stay[bhs::kFlags] = login::kStageOperational << login::kCurrentStageShift;
                        raw.Send(stay, LoginText(kTargetName, "MaxBurstLength=262144\0"s));
                        Header answer;
                        std::string keys;
                        // A refusal here uses up the answer, so the test body then finds none to
                        // receive and the case fails.
                        if (!raw.Receive(&answer, &keys) || LoginStatusOf(answer) != 0) return;
                        // The same value as before: the repetition itself is refused, not a
                        // contradiction.
                        raw.Send(LoginHeader(), "MaxBurstLength=262144\0"s);
                      },
                      Outcome::kLoginRefused, 0x0200},
        MalformedCase{"a key name with a line break, which would forge a log line", false,
                      [](RawInitiator& raw) {
                        raw.Send(LoginHeader(), LoginText(kTargetName, "Evil\nForged=1\0"s));
                      },
                      Outcome::kLoginRefused, 0x0200},
        MalformedCase{"InitiatorName sent again with another value", false,
                      [](RawInitiator& raw) {
                        // LoginText already begins with an InitiatorName, so this pair is the
                        // second.
                        raw.Send(LoginHeader(),
                                 LoginText(kTargetName, "InitiatorName=iqn.2026-12.local.other\0"s));
                      },
                      Outcome::kLoginRefused, 0x0200},
        MalformedCase{"a login without InitiatorName", false,
                      [](RawInitiator& raw) {
                        // Built by hand because LoginText would put an InitiatorName in.
                        raw.Send(LoginHeader(), "TargetName="s + kTargetName + "\0"s);
                      },
                      Outcome::kLoginRefused, 0x0207},
        MalformedCase{"a data segment beyond MaxRecvDataSegmentLength", true,
                      [](RawInitiator& raw) {
                        Header h = CommandHeader(uint8_t(Opcode::kNopOut), 2);
                        // Above the 262144 that negotiation_test.cpp expects a target with default
                        // limits to declare.
                        Store24(h.data() + bhs::kDataSegmentLength, 300000);
                        raw.Send(h);
                      },
                      Outcome::kClosed},
        MalformedCase{"immediate data longer than the expected length", true,
                      [](RawInitiator& raw) {
                        // The command announces 512 bytes, but 1024 come with it.
                        raw.Send(WriteHeader(512, 1), std::string(1024, 'x'));
                      },
                      Outcome::kClosed},
        MalformedCase{"Data-Out outside the burst an R2T asked for", true,
                      [](RawInitiator& raw) {
                        // Sixteen blocks of 512 bytes, sent without immediate data, so that the
                        // target has to ask for them with an R2T.
                        Header write = WriteHeader(8192, 16);
                        raw.Send(write);
                        Header r2t;
                        std::string none;
                        if (!raw.Receive(&r2t, &none)) return;
                        Header out{};
                        out[bhs::kOpcode] = uint8_t(Opcode::kDataOut);
                        out[bhs::kFlags] = bhs::kFinalBit;
                        Store32(out.data() + bhs::kInitiatorTaskTag, 7);
                        // The target's tag is copied byte for byte, and the task tag above matches
                        // CommandHeader's 7, so the Data-Out belongs to the open task and its
                        // range alone is wrong.
                        std::copy_n(r2t.begin() + ready_to_transfer::kTargetTransferTag, 4,
                                    out.begin() + data_out::kTargetTransferTag);
                        // Starts at 7680 and carries 1024 bytes, so it ends at 8704, 512 past the
                        // end of the write.
                        Store32(out.data() + data_out::kBufferOffset, 8192 - 512);
                        raw.Send(out, std::string(1024, 'y'));
                      },
                      Outcome::kClosed},
        MalformedCase{"an opcode the target does not know", true,
                      [](RawInitiator& raw) { raw.Send(CommandHeader(0x1c, 2)); },
                      Outcome::kRejectedAndAlive},
        MalformedCase{"text that is not key=value", true,
                      [](RawInitiator& raw) {
                        Header h = CommandHeader(
                            uint8_t(Opcode::kTextRequest) | bhs::kImmediateBit, 2);
                        // The reserved tag marks the start of a new text exchange; another value
                        // would claim to continue an earlier one.
                        Store32(h.data() + text::kTargetTransferTag, kReservedTag);
                        raw.Send(h, "garbage");
                      },
                      Outcome::kRejectedAndAlive}));

TEST_F(TargetFixture, DataDigestsAreCheckedAndSent) {
  StartEngine();
  RawInitiator raw(engine_->port());
  ASSERT_TRUE(raw.connected());
  Header response;
  std::string data;
  // Sent by hand instead of through LogIn, which would discard the answer text checked below.
  ASSERT_TRUE(raw.Send(LoginHeader(),
                       LoginText(kTargetName, "HeaderDigest=CRC32C\0DataDigest=CRC32C\0"s)));
  ASSERT_TRUE(raw.Receive(&response, &data));
  ASSERT_EQ(LoginStatusOf(response), 0);
  EXPECT_NE(data.find("HeaderDigest=CRC32C"s), std::string::npos);
  EXPECT_NE(data.find("DataDigest=CRC32C"s), std::string::npos);

  // Switched on after the login's answer has been read, since login PDUs carry no digests; any
  // earlier and Receive would wait for digest bytes that never come.
  raw.UseDigests(true);
  Header nop = CommandHeader(uint8_t(Opcode::kNopOut) | bhs::kImmediateBit, 2);
  ASSERT_TRUE(raw.Send(nop, "hello"));  // five bytes: the digest covers the padding too
  ASSERT_TRUE(raw.Receive(&response, &data));
  EXPECT_EQ(response[bhs::kOpcode], uint8_t(Opcode::kNopIn));
  EXPECT_EQ(data, "hello");
  // Covers the header digest and the data digest of the NOP-In, as Receive folds both into one
  // flag.
  EXPECT_TRUE(raw.digests_ok());

  // Send takes the header by value, so nop still has a zero length and gets 7 this time. The
  // header digest stays correct and the data digest is inverted, so the close can be put down to
  // the data check.
  ASSERT_TRUE(raw.Send(nop, "spoiled", /*spoil_data_digest=*/true));
  EXPECT_TRUE(raw.ClosedByTarget());
}

}  // namespace
}  // namespace storage_service::iscsi

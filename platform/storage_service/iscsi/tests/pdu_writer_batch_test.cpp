// The send side of a connection under a thread's send batch, over a loopback TCP connection:
// answers held back leave together at the batch's end in StatSN order and nothing before; a
// send of another thread, a Flush or an AwaitRoom of the holding thread writes them first; the
// data a held unit borrows is given back once written, or once the writer stops with it still
// held.
#include "platform/storage_service/iscsi/pdu_writer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <thread>
#include <vector>

#include "platform/os/send_batch.h"
#include "platform/storage_service/iscsi/command_window.h"
#include "platform/storage_service/iscsi/tcp_socket.h"

namespace storage_service::iscsi {
namespace {

// A connected loopback pair: the writer's end and the peer's.
struct LoopbackPair {
  LoopbackPair() {
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    EXPECT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(listen(listener, 1), 0);
    EXPECT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    peer = socket(AF_INET, SOCK_STREAM, 0);
    EXPECT_EQ(connect(peer, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    writer_end = accept(listener, nullptr, nullptr);
    close(listener);
  }
  ~LoopbackPair() { close(peer); }

  // The bytes that have reached the peer by now, without waiting.
  std::vector<uint8_t> Arrived() const {
    std::vector<uint8_t> bytes;
    uint8_t chunk[4096];
    for (;;) {
      const ssize_t got = recv(peer, chunk, sizeof chunk, MSG_DONTWAIT);
      if (got <= 0) break;
      bytes.insert(bytes.end(), chunk, chunk + got);
    }
    return bytes;
  }

  int writer_end = -1;  // the stream's
  int peer = -1;
};

// The StatSNs of the answers (header only, no data) in `bytes`, in order.
std::vector<uint32_t> StatSns(const std::vector<uint8_t>& bytes) {
  std::vector<uint32_t> numbers;
  for (size_t at = 0; at + kBhsLength <= bytes.size(); at += kBhsLength) {
    numbers.push_back(Load32(bytes.data() + at + numbering::kStatSn));
  }
  return numbers;
}

class CountedNotice final : public SentNotice {
 public:
  void Sent() override { ++told; }
  std::atomic<int> told{0};
};

class PduWriterBatchTest : public ::testing::Test {
 protected:
  PduWriterBatchTest() : stream_(pair_.writer_end), window_(16), writer_(stream_, window_) {
    writer_.SetNextStatSn(10);
  }

  // Sends one answer that takes the next StatSN.
  bool Answer() {
    OutgoingPdu pdu;
    pdu.header[0] = uint8_t(Opcode::kScsiResponse);
    pdu.status = OutgoingPdu::Status::kAssign;
    return writer_.Send(pdu);
  }

  LoopbackPair pair_;
  TcpStream stream_;
  CommandWindow window_;
  PduWriter writer_;
};

TEST_F(PduWriterBatchTest, HeldAnswersLeaveTogetherAtTheBatchsEndInOrder) {
  {
    const os::SendBatch batch(os::SendKind::kAnswer);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(Answer());
    EXPECT_TRUE(pair_.Arrived().empty());
    EXPECT_EQ(writer_.WaitingBytes(), 3 * kBhsLength);
  }
  EXPECT_EQ(StatSns(pair_.Arrived()), (std::vector<uint32_t>{10, 11, 12}));
  EXPECT_EQ(writer_.WaitingBytes(), 0u);
  // No batch: at once.
  ASSERT_TRUE(Answer());
  EXPECT_EQ(StatSns(pair_.Arrived()), (std::vector<uint32_t>{13}));
}

TEST_F(PduWriterBatchTest, ASendOfAnotherThreadWritesTheHeldAnswersFirst) {
  const os::SendBatch batch(os::SendKind::kAnswer);
  ASSERT_TRUE(Answer());
  ASSERT_TRUE(Answer());
  std::thread([this] { EXPECT_TRUE(Answer()); }).join();
  EXPECT_EQ(StatSns(pair_.Arrived()), (std::vector<uint32_t>{10, 11, 12}));
}

TEST_F(PduWriterBatchTest, FlushAndAwaitRoomOfTheHoldingThreadWriteTheHeldAnswers) {
  const os::SendBatch batch(os::SendKind::kAnswer);
  ASSERT_TRUE(Answer());
  writer_.Flush();  // would wait for good for what only this thread's batch would write
  EXPECT_EQ(StatSns(pair_.Arrived()), (std::vector<uint32_t>{10}));
  ASSERT_TRUE(Answer());
  writer_.AwaitRoom(0);
  EXPECT_EQ(StatSns(pair_.Arrived()), (std::vector<uint32_t>{11}));
}

TEST_F(PduWriterBatchTest, DataAHeldAnswerBorrowsIsGivenBackOnceWrittenOrDropped) {
  std::vector<uint8_t> data(512, 0xA5);
  CountedNotice written, dropped;
  {
    const os::SendBatch batch(os::SendKind::kAnswer);
    OutgoingPdu pdu;
    pdu.header[0] = uint8_t(Opcode::kDataIn);
    pdu.data = data;
    ASSERT_TRUE(writer_.Send(std::span<OutgoingPdu>(&pdu, 1), &written));
    EXPECT_EQ(written.told, 0);
  }
  EXPECT_EQ(written.told, 1);
  EXPECT_EQ(pair_.Arrived().size(), kBhsLength + data.size());
  {
    const os::SendBatch batch(os::SendKind::kAnswer);
    OutgoingPdu pdu;
    pdu.header[0] = uint8_t(Opcode::kDataIn);
    pdu.data = data;
    ASSERT_TRUE(writer_.Send(std::span<OutgoingPdu>(&pdu, 1), &dropped));
    stream_.Shutdown();
    writer_.Stop();
    EXPECT_EQ(dropped.told, 1);
  }
  EXPECT_EQ(dropped.told, 1);  // the batch's end left the stopped writer alone
}

TEST_F(PduWriterBatchTest, ABatchOfRequestsHoldsAnswersToo) {
  {
    const os::SendBatch batch(os::SendKind::kRequest);
    ASSERT_TRUE(Answer());
    EXPECT_TRUE(pair_.Arrived().empty());
  }
  EXPECT_EQ(StatSns(pair_.Arrived()), (std::vector<uint32_t>{10}));
}

}  // namespace
}  // namespace storage_service::iscsi

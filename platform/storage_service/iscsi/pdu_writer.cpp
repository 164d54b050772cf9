#include "platform/storage_service/iscsi/pdu_writer.h"

#include <sys/uio.h>

#include <system_error>

#include "platform/storage_service/iscsi/command_window.h"
#include "platform/storage_service/iscsi/crc32c.h"
#include "platform/storage_service/iscsi/tcp_socket.h"

namespace storage_service::iscsi {
namespace {

constexpr uint8_t kZeroPadding[4] = {};
// PDUs gathered into one vectored write; longer batches are written in turns.
constexpr size_t kPiecesPerWrite = 5 * 64;

void StoreDigest(uint8_t* p, uint32_t crc) {  // digests travel least significant byte first
  p[0] = uint8_t(crc);
  p[1] = uint8_t(crc >> 8);
  p[2] = uint8_t(crc >> 16);
  p[3] = uint8_t(crc >> 24);
}

}  // namespace

PduWriter::PduWriter(TcpStream& stream, const CommandWindow& window)
    : stream_(stream), window_(window) {}

PduWriter::~PduWriter() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  work_.notify_all();
  if (writer_.joinable()) writer_.join();
}

bool PduWriter::StartWriter() {
  if (writer_.joinable()) return true;
  try {
    writer_ = std::thread([this] { WriterLoop(); });
    return true;
  } catch (const std::system_error&) {
    Fail();
    return false;
  }
}

void PduWriter::SetNextStatSn(uint32_t stat_sn) {
  std::lock_guard lock(mutex_);
  next_stat_sn_ = stat_sn;
}

void PduWriter::EnableDigests(bool header, bool data) {
  std::lock_guard lock(mutex_);
  header_digest_ = header;
  data_digest_ = data;
}

bool PduWriter::Send(std::span<OutgoingPdu> pdus) {
  struct Digests {
    uint8_t header[kDigestLength];
    uint8_t data[kDigestLength];
  };
  std::lock_guard lock(mutex_);
  if (failed_) return false;
  while (!pdus.empty()) {
    const size_t batch = std::min(pdus.size(), kPiecesPerWrite / 5);
    iovec pieces[kPiecesPerWrite];
    Digests digests[kPiecesPerWrite / 5];
    int count = 0;
    size_t total = 0;
    for (size_t i = 0; i < batch; ++i) {
      OutgoingPdu& pdu = pdus[i];
      uint8_t* header = pdu.header;
      Store24(header + bhs::kDataSegmentLength, uint32_t(pdu.data.size()));
      if (pdu.status != OutgoingPdu::Status::kNone) {
        Store32(header + numbering::kStatSn, next_stat_sn_);
        if (pdu.status == OutgoingPdu::Status::kAssign) ++next_stat_sn_;
      }
      window_.Stamp(header);
      pieces[count++] = {header, kBhsLength};
      total += kBhsLength;
      if (header_digest_) {
        StoreDigest(digests[i].header, Crc32c(header, kBhsLength));
        pieces[count++] = {digests[i].header, kDigestLength};
        total += kDigestLength;
      }
      if (pdu.data.empty()) continue;
      const uint32_t padding = PaddedLength(uint32_t(pdu.data.size())) - uint32_t(pdu.data.size());
      pieces[count++] = {const_cast<uint8_t*>(pdu.data.data()), pdu.data.size()};
      total += pdu.data.size();
      if (padding) {
        pieces[count++] = {const_cast<uint8_t*>(kZeroPadding), padding};
        total += padding;
      }
      if (data_digest_) {
        uint32_t crc = Crc32cUpdate(kCrc32cInitial, pdu.data.data(), pdu.data.size());
        crc = Crc32cUpdate(crc, kZeroPadding, padding);
        StoreDigest(digests[i].data, Crc32cFinal(crc));
        pieces[count++] = {digests[i].data, kDigestLength};
        total += kDigestLength;
      }
    }
    pdus = pdus.subspan(batch);

    size_t written = 0;
    if (backlog_.empty() && !writer_busy_) {
      long sent = stream_.WriteSomeNow(pieces, count);
      if (sent < 0) {
        Fail();
        return false;
      }
      written = size_t(sent);
    }
    if (written == total) continue;
    // Keep what the socket did not take, in order, for the writer thread.
    for (int i = 0; i < count; ++i) {
      const size_t length = pieces[i].iov_len;
      if (written >= length) {
        written -= length;
        continue;
      }
      const auto* base = static_cast<const uint8_t*>(pieces[i].iov_base);
      backlog_.insert(backlog_.end(), base + written, base + length);
      written = 0;
    }
    if (!StartWriter()) return false;
    work_.notify_one();
  }
  return true;
}

void PduWriter::Flush() {
  std::unique_lock lock(mutex_);
  drained_.wait(lock, [this] { return failed_ || (backlog_.empty() && !writer_busy_); });
}

void PduWriter::Fail() {
  failed_ = true;
  backlog_.clear();
  stream_.Shutdown();  // the receive thread sees the end of the stream and tears down
  drained_.notify_all();
}

void PduWriter::WriterLoop() {
  std::vector<uint8_t> writing;
  std::unique_lock lock(mutex_);
  while (true) {
    work_.wait(lock, [this] { return stopping_ || (!backlog_.empty() && !failed_); });
    if (stopping_) return;
    writing.swap(backlog_);
    writer_busy_ = true;
    lock.unlock();
    const bool ok = stream_.WriteAll(writing.data(), writing.size());
    writing.clear();
    lock.lock();
    writer_busy_ = false;
    if (!ok) Fail();
    if (backlog_.empty()) drained_.notify_all();
  }
}

}  // namespace storage_service::iscsi

#include "platform/storage_service/iscsi/pdu_writer.h"

#include <sys/uio.h>

#include <algorithm>
#include <system_error>

#include "platform/storage_service/iscsi/command_window.h"
#include "platform/storage_service/iscsi/crc32c.h"
#include "platform/storage_service/iscsi/tcp_socket.h"

namespace storage_service::iscsi {
namespace {

constexpr uint8_t kZeroPadding[4] = {};
// PDUs gathered into one vectored write; longer batches are written in turns.
constexpr size_t kPiecesPerWrite = 5 * 64;
// A unit with borrowed data of at least this many bytes goes to the writer's thread even when
// the socket could take it now: the thread that read the data goes back to its next command
// while another core copies this one into the socket.
constexpr size_t kHandedOverBytes = 32 * 1024;

void StoreDigest(uint8_t* p, uint32_t crc) {  // digests travel least significant byte first
  p[0] = uint8_t(crc);
  p[1] = uint8_t(crc >> 8);
  p[2] = uint8_t(crc >> 16);
  p[3] = uint8_t(crc >> 24);
}

void Tell(const std::vector<SentNotice*>& notices) {
  for (SentNotice* notice : notices) notice->Sent();
}

}  // namespace

PduWriter::PduWriter(TcpStream& stream, const CommandWindow& window)
    : stream_(stream), window_(window) {}

PduWriter::~PduWriter() { Stop(); }

bool PduWriter::StartWriter() {
  if (writer_.joinable()) return true;
  try {
    writer_ = std::thread([this] { WriterLoop(); });
    return true;
  } catch (const std::system_error&) {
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

void PduWriter::Queue(std::span<const uint8_t> bytes, bool borrow, SentNotice* notice) {
  if (bytes.empty()) return;
  waiting_bytes_ += bytes.size();
  if (!borrow && notice == nullptr && !backlog_.empty() && !backlog_.back().owned.empty() &&
      backlog_.back().notice == nullptr) {
    std::vector<uint8_t>& owned = backlog_.back().owned;
    owned.insert(owned.end(), bytes.begin(), bytes.end());
    return;
  }
  Queued& piece = backlog_.emplace_back();
  if (borrow) {
    piece.borrowed = bytes;
  } else {
    piece.owned.assign(bytes.begin(), bytes.end());
  }
  piece.notice = notice;
}

bool PduWriter::Send(std::span<OutgoingPdu> pdus, SentNotice* notice) {
  struct Digests {
    uint8_t header[kDigestLength];
    uint8_t data[kDigestLength];
  };
  std::vector<SentNotice*> sent;  // of units a batch held back, written here first
  std::vector<SentNotice*> dropped;
  bool tell = false;  // the caller's notice is told here
  bool ok = true;
  {
    std::lock_guard lock(mutex_);
    if (failed_) {
      tell = notice != nullptr;
      ok = false;
    }
    const bool may_hold = ok && batch_.HoldBack();
    while (ok && !pdus.empty()) {
      const size_t batch = std::min(pdus.size(), kPiecesPerWrite / 5);
      iovec pieces[kPiecesPerWrite];
      bool borrowable[kPiecesPerWrite];
      Digests digests[kPiecesPerWrite / 5];
      int count = 0;
      size_t total = 0;
      const auto add = [&](const void* base, size_t length, bool data) {
        pieces[count] = {const_cast<void*>(base), length};
        borrowable[count++] = data && notice != nullptr;
        total += length;
      };
      for (size_t i = 0; i < batch; ++i) {
        OutgoingPdu& pdu = pdus[i];
        uint8_t* header = pdu.header;
        Store24(header + bhs::kDataSegmentLength, uint32_t(pdu.data.size()));
        if (pdu.status != OutgoingPdu::Status::kNone) {
          Store32(header + numbering::kStatSn, next_stat_sn_);
          if (pdu.status == OutgoingPdu::Status::kAssign) ++next_stat_sn_;
        }
        window_.Stamp(header);
        add(header, kBhsLength, false);
        if (header_digest_) {
          StoreDigest(digests[i].header, Crc32c(header, kBhsLength));
          add(digests[i].header, kDigestLength, false);
        }
        if (pdu.data.empty()) continue;
        const uint32_t padding = PaddedLength(uint32_t(pdu.data.size())) - uint32_t(pdu.data.size());
        add(pdu.data.data(), pdu.data.size(), true);
        if (padding) add(kZeroPadding, padding, false);
        if (data_digest_) {
          uint32_t crc = Crc32cUpdate(kCrc32cInitial, pdu.data.data(), pdu.data.size());
          crc = Crc32cUpdate(crc, kZeroPadding, padding);
          StoreDigest(digests[i].data, Crc32cFinal(crc));
          add(digests[i].data, kDigestLength, false);
        }
      }
      pdus = pdus.subspan(batch);
      const bool last = pdus.empty();

      const bool handed_over = notice != nullptr && total >= kHandedOverBytes;
      const bool hold = may_hold && !handed_over;
      if (!hold) WriteHeldBacklog(&sent, &dropped);
      if (failed_) {
        tell = notice != nullptr;  // nothing of this unit was queued
        ok = false;
        break;
      }
      size_t written = 0;
      if (!hold && backlog_.empty() && !writer_busy_ && !handed_over) {
        const long sent = stream_.WriteSomeNow(pieces, count);
        if (sent < 0) {
          Fail(&dropped);
          tell = notice != nullptr;  // nothing of this unit was queued
          ok = false;
          break;
        }
        written = size_t(sent);
      }
      if (written == total) {
        tell = last && notice != nullptr;
        continue;
      }
      // Keep what the socket did not take, in order, for the writer thread: the unit's last
      // piece carries its notice.
      for (int i = 0; i < count; ++i) {
        const size_t length = pieces[i].iov_len;
        if (written >= length) {
          written -= length;
          continue;
        }
        const auto* base = static_cast<const uint8_t*>(pieces[i].iov_base);
        Queue({base + written, length - written}, borrowable[i],
              last && i == count - 1 ? notice : nullptr);
        written = 0;
      }
      if (hold) {  // written at the batch's end, or by the next send before it
        held_ = true;
        continue;
      }
      if (!StartWriter()) {  // the writer never ran: nothing queued is being written
        Fail(&dropped);        // the notice with the rest when this batch was the unit's last
        tell = notice != nullptr && !last;
        ok = false;
        break;
      }
      work_.notify_one();
    }
  }
  Tell(sent);
  if (tell) notice->Sent();
  Tell(dropped);
  return ok;
}

void PduWriter::WriteHeldBacklog(std::vector<SentNotice*>* sent, std::vector<SentNotice*>* dropped) {
  if (!held_) return;
  held_ = false;
  constexpr size_t kRun = 256;
  while (!failed_ && !writer_busy_ && !backlog_.empty()) {
    iovec run[kRun];
    const size_t count = std::min(kRun, backlog_.size());
    size_t total = 0;
    for (size_t i = 0; i < count; ++i) {
      const std::span<const uint8_t> bytes = backlog_[i].bytes();
      run[i] = {const_cast<uint8_t*>(bytes.data()), bytes.size()};
      total += bytes.size();
    }
    const long result = stream_.WriteSomeNow(run, int(count));
    if (result < 0) {
      Fail(dropped);
      return;
    }
    waiting_bytes_ -= size_t(result);
    for (size_t left = size_t(result); left > 0;) {
      Queued& front = backlog_.front();
      const size_t length = front.bytes().size();
      if (left < length) {
        if (front.owned.empty()) {
          front.borrowed = front.borrowed.subspan(left);
        } else {
          front.owned.erase(front.owned.begin(), front.owned.begin() + std::ptrdiff_t(left));
        }
        break;
      }
      left -= length;
      if (front.notice != nullptr) sent->push_back(front.notice);
      backlog_.pop_front();
    }
    if (size_t(result) < total) break;  // the socket is full
  }
  if (failed_ || writer_busy_ || backlog_.empty()) return;
  if (!StartWriter()) {
    Fail(dropped);
    return;
  }
  work_.notify_one();
}

void PduWriter::SendHeld() {
  std::vector<SentNotice*> sent;
  std::vector<SentNotice*> dropped;
  {
    std::lock_guard lock(mutex_);
    WriteHeldBacklog(&sent, &dropped);
  }
  Tell(sent);
  Tell(dropped);
}

void PduWriter::Flush() {
  SendHeld();
  std::unique_lock lock(mutex_);
  drained_.wait(lock, [this] { return failed_ || (backlog_.empty() && !writer_busy_); });
}

size_t PduWriter::WaitingBytes() {
  std::lock_guard lock(mutex_);
  return waiting_bytes_;
}

void PduWriter::AwaitRoom(size_t limit) {
  SendHeld();
  std::unique_lock lock(mutex_);
  drained_.wait(lock, [&] { return failed_ || waiting_bytes_ <= limit; });
}

void PduWriter::Stop() {
  batch_.Detach();
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  work_.notify_all();
  // The writer's pieces stay borrowed until its write returns: it goes first.
  if (writer_.joinable()) writer_.join();
  std::vector<SentNotice*> dropped;
  {
    std::lock_guard lock(mutex_);
    Fail(&dropped);
  }
  Tell(dropped);
}

void PduWriter::Fail(std::vector<SentNotice*>* dropped) {
  failed_ = true;
  for (const Queued& piece : backlog_) {
    if (piece.notice != nullptr) dropped->push_back(piece.notice);
    waiting_bytes_ -= piece.bytes().size();
  }
  backlog_.clear();
  stream_.Shutdown();  // the receive thread sees the end of the stream and tears down
  drained_.notify_all();
}

size_t PduWriter::WritePieces(std::deque<Queued>& pieces) {
  constexpr size_t kRun = 256;
  iovec run[kRun];
  size_t done = 0;
  while (done < pieces.size()) {
    const size_t count = std::min(kRun, pieces.size() - done);
    for (size_t i = 0; i < count; ++i) {
      const std::span<const uint8_t> bytes = pieces[done + i].bytes();
      run[i] = {const_cast<uint8_t*>(bytes.data()), bytes.size()};
    }
    if (!stream_.WriteAll(run, int(count))) return done;
    for (size_t i = 0; i < count; ++i) {
      if (SentNotice* notice = pieces[done + i].notice) notice->Sent();
    }
    done += count;
  }
  return done;
}

void PduWriter::WriterLoop() {
  std::deque<Queued> writing;
  std::unique_lock lock(mutex_);
  while (true) {
    work_.wait(lock, [this] { return stopping_ || (!backlog_.empty() && !failed_); });
    if (stopping_) return;
    writing.swap(backlog_);
    writer_busy_ = true;
    held_ = false;  // the writer has it
    lock.unlock();
    size_t bytes = 0;
    for (const Queued& piece : writing) bytes += piece.bytes().size();
    const size_t whole = WritePieces(writing);
    const bool failed = whole < writing.size();
    std::vector<SentNotice*> dropped;
    for (size_t i = whole; i < writing.size(); ++i) {
      if (writing[i].notice != nullptr) dropped.push_back(writing[i].notice);
    }
    writing.clear();
    lock.lock();
    waiting_bytes_ -= bytes;
    writer_busy_ = false;
    if (failed) Fail(&dropped);
    drained_.notify_all();
    if (!dropped.empty()) {
      lock.unlock();
      Tell(dropped);
      lock.lock();
    }
  }
}

}  // namespace storage_service::iscsi

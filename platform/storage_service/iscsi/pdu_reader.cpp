#include "platform/storage_service/iscsi/pdu_reader.h"

#include <algorithm>
#include <cstring>

#include "platform/os/send_batch.h"
#include "platform/storage_service/iscsi/tcp_socket.h"

namespace storage_service::iscsi {

PduReader::PduReader(TcpStream& stream)
    : stream_(stream), buffer_(std::make_unique<uint8_t[]>(kCapacity)) {}

bool PduReader::Read(void* destination, size_t length) {
  auto* out = static_cast<uint8_t*>(destination);
  while (length > 0) {
    if (begin_ == end_) {
      // What the commands read so far held back leaves before the stream is waited for.
      os::SendBatch::SendHeldNow();
      // Large remainders bypass the buffer; small ones refill it with whatever has arrived.
      if (length >= kCapacity / 2) return stream_.ReadAll(out, length);
      begin_ = 0;
      end_ = stream_.ReadSome(buffer_.get(), kCapacity);
      if (end_ == 0) return false;
    }
    const size_t take = std::min(length, end_ - begin_);
    std::memcpy(out, buffer_.get() + begin_, take);
    begin_ += take;
    out += take;
    length -= take;
  }
  return true;
}

bool PduReader::Skip(size_t length) {
  while (length > 0) {
    if (begin_ == end_) {
      os::SendBatch::SendHeldNow();
      begin_ = 0;
      end_ = stream_.ReadSome(buffer_.get(), kCapacity);
      if (end_ == 0) return false;
    }
    const size_t take = std::min(length, end_ - begin_);
    begin_ += take;
    length -= take;
  }
  return true;
}

}  // namespace storage_service::iscsi

// Buffered reading of PDUs from a connection: small headers come from a read-ahead buffer,
// large data segments go straight into their destination. Before it waits for the stream, the
// sends the calling thread's batch holds back leave (os::SendBatch).
// Used by the connection's receive thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace storage_service::iscsi {

class TcpStream;

class PduReader {
 public:
  explicit PduReader(TcpStream& stream);
  PduReader(const PduReader&) = delete;
  PduReader& operator=(const PduReader&) = delete;

  // Exactly length bytes; false when the stream ended or failed first.
  bool Read(void* destination, size_t length);
  // Drops length bytes of the stream.
  bool Skip(size_t length);

 private:
  static constexpr size_t kCapacity = 65536;
  TcpStream& stream_;
  std::unique_ptr<uint8_t[]> buffer_;
  size_t begin_ = 0;
  size_t end_ = 0;
};

}  // namespace storage_service::iscsi

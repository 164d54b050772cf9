// Whether the calling thread is a connection's reader that the service dispatched a command on
// (kDispatchOnReader), for what that command does synchronously there, its completions that
// run at once included. Such a reader reads nothing more of its connection until it returns,
// and the partner links' readers are what every node's writes wait for: on a partner link's
// reader nothing may wait for a partner's answer, nor for a lock held while one is awaited
// (CHADevice::RunsOnReader, docs/design.md "Writes on the connections' readers").
#pragma once

namespace duplane {

bool OnConnectionReader();

// Marks the calling thread as a connection's reader (when `on_reader`) for its lifetime.
class ConnectionReaderScope {
 public:
  explicit ConnectionReaderScope(bool on_reader);
  ~ConnectionReaderScope();
  ConnectionReaderScope(const ConnectionReaderScope&) = delete;
  ConnectionReaderScope& operator=(const ConnectionReaderScope&) = delete;

 private:
  bool previous_;
};

// Whether the calling thread is handing a write to the storage (StorageWriteDispatchScope): a
// write's completion that runs within that call ran at once on the dispatching thread; any
// other runs on a thread of the storage's own: written through, on the image module's worker
// that ran the shared flush. Those few workers run every image's flushes and the ends of the
// writes they cover, so nothing may wait there for a partner, nor for a lock held while one is
// awaited: a few such waits would hold every flush of the node.
bool DispatchingStorageWrite();

// Marks the calling thread as handing a write to the storage for its lifetime.
class StorageWriteDispatchScope {
 public:
  StorageWriteDispatchScope();
  ~StorageWriteDispatchScope();
  StorageWriteDispatchScope(const StorageWriteDispatchScope&) = delete;
  StorageWriteDispatchScope& operator=(const StorageWriteDispatchScope&) = delete;

 private:
  bool previous_;
};

}  // namespace duplane

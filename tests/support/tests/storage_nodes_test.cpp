// The multi-node fixture itself: nodes on their own loopback addresses with the standard
// ports and their own data folders, one of them killed and started again.
#include "tests/support/storage_nodes.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/os/file.h"

namespace test_support {
namespace {

// Whether something accepts TCP connections at address:port.
bool Listens(const std::string& address, uint16_t port) {
  // Nothing is sent: a completed handshake is the whole answer. On loopback a port without a
  // listener refuses at once, so a false result needs no time-out.
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_port = htons(port);
  inet_pton(AF_INET, address.c_str(), &peer.sin_addr);
  const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer) == 0;
  close(fd);
  return connected;
}

// Takes two nodes through start, kill -9, restart and an orderly stop, and checks after the kill
// that the other node still serves.
TEST(StorageNodesTest, NodesRunSideBySideAndOneComesBackAfterKill9) {
  StorageNodes nodes(2);
  std::string error;
  ASSERT_TRUE(nodes.StartAll(&error)) << error;
  for (size_t n = 1; n <= 2; ++n) {
    StorageNode& node = nodes.node(n);
    EXPECT_EQ(node.address, StorageNodes::AddressOf(n));
    EXPECT_EQ(node.control_port, StorageNodes::kControlPort);
    EXPECT_EQ(node.service_port, StorageNodes::kServicePort);
    EXPECT_EQ(node.iscsi_port, StorageNodes::kIscsiPort);
    EXPECT_FALSE(node.demo_target.empty());
    EXPECT_TRUE(Listens(node.address, node.iscsi_port)) << node.address;
    os::FileInfo info;
    // Finding `config` here shows that the daemon really keeps its state in the folder this node
    // was given.
    EXPECT_EQ(os::QueryFileInfo(node.data_folder + "/config", &info), os::kErrorSuccess) << node.data_folder;
  }
  EXPECT_NE(nodes.node(1).data_folder, nodes.node(2).data_folder);

  // Kill returns only once the process has ended and its listening sockets are gone, so the
  // refusal can be checked without polling.
  nodes.Kill(2);
  EXPECT_FALSE(Listens(StorageNodes::AddressOf(2), StorageNodes::kIscsiPort));
  EXPECT_TRUE(Listens(StorageNodes::AddressOf(1), StorageNodes::kIscsiPort));
  ASSERT_TRUE(nodes.Restart(2, &error)) << error;
  EXPECT_TRUE(Listens(StorageNodes::AddressOf(2), StorageNodes::kIscsiPort));
  // An exit status of 0 shows that SIGTERM ended the node in an orderly way. Node 2 still runs and
  // is left to the destructor of `nodes`.
  EXPECT_EQ(nodes.Stop(1), 0);
  EXPECT_FALSE(Listens(StorageNodes::AddressOf(1), StorageNodes::kControlPort));
}

}  // namespace
}  // namespace test_support

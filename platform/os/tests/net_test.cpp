/*
 * Checks IPv4 parsing, name lookup and stream sockets over the machine's real loopback interface.
 * The socket tests take a port from a Listener and connect to it, often before or without an
 * Accept, because the kernel completes connections into the listen backlog by itself. Create,
 * Connect, Listen and Accept return their error code, whereas Receive and SendAll return a byte
 * count, or a negative value with the reason left in ThreadError. That reason belongs to the
 * calling thread and must be read before another call replaces it.
 */
#include "platform/os/net.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace os {
namespace {

const Ipv4Address kLoopback = *ParseIpv4("127.0.0.1");

TEST(ParseIpv4, AcceptsWhatTheSocketLibraryParserAccepts) {
  struct Case {
    const char* text;
    const char* dotted;  // nullptr: refused
  };
  const Case cases[] = {
      {"127.0.0.1", "127.0.0.1"},
      {"10.1", "10.0.0.1"},            // short forms fill the last part
      {"0x7f.1", "127.0.0.1"},         // hexadecimal part
      {"010.0.0.1", "8.0.0.1"},        // octal part
      {"255.255.255.255", nullptr},    // the parser's failure value
      {"", nullptr},
      {"srv01", nullptr},
      {"1.2.3.4.5", nullptr},
      {"256.1.1.1", nullptr},
  };
  for (const Case& c : cases) {
    const auto parsed = ParseIpv4(c.text);
    if (c.dotted == nullptr) {
      EXPECT_FALSE(parsed.has_value()) << c.text;
    } else {
      // ASSERT leaves the test here, because the next line dereferences the result and an empty
      // one must not be read.
      ASSERT_TRUE(parsed.has_value()) << c.text;
      EXPECT_EQ(FormatIpv4(*parsed), c.dotted) << c.text;
    }
  }
}

TEST(ResolveIpv4, GivesIpv4AddressesOrHostNotFound) {
  std::vector<Ipv4Address> addresses;
  EXPECT_EQ(ResolveIpv4("localhost", &addresses), kErrorSuccess);
  ASSERT_FALSE(addresses.empty());
  // Comparing four characters accepts any 127.x.x.x address, since a hosts file may map the name
  // to one other than 127.0.0.1.
  EXPECT_EQ(FormatIpv4(addresses.front()).substr(0, 4), "127.");

  // The vector still holds the addresses of the first lookup, so the emptiness check below proves
  // that a failed lookup clears it. The .invalid domain is reserved and never resolves.
  EXPECT_EQ(ResolveIpv4("no-such-host.invalid", &addresses), kErrorHostNotFound);
  EXPECT_TRUE(addresses.empty());
  EXPECT_EQ(ThreadError(), kErrorHostNotFound);
  EXPECT_EQ(ResolveIpv4("", &addresses), kErrorHostNotFound);
}

// A listening socket on an ephemeral loopback port.
struct Listener {
  Listener() {
    // A constructor cannot use ASSERT, so a failure here is recorded and the test goes on with
    // whatever port results.
    EXPECT_EQ(socket.Create(SocketKind::kStream), kErrorSuccess);
    EXPECT_EQ(socket.Listen(kLoopback, 0, 4), kErrorSuccess);
    // Port 0 asks the system to choose, so the real number is known only after Listen.
    port = socket.LocalPort();
  }
  Socket socket;
  std::uint16_t port = 0;
};

TEST(Socket, ConnectsSendsAndReceivesOnLoopback) {
  Listener listener;
  ASSERT_NE(listener.port, 0);
  Socket client;
  ASSERT_EQ(client.Create(SocketKind::kStream), kErrorSuccess);
  ASSERT_EQ(client.Connect(kLoopback, listener.port), kErrorSuccess);
  Socket server;
  ASSERT_EQ(listener.socket.Accept(&server), kErrorSuccess);
  EXPECT_EQ(server.PeerAddress(), kLoopback);

  const std::string text(300000, 'x');
  // Sending needs its own thread: 300000 bytes may exceed what the socket buffers hold, and
  // SendAll would then block with nobody reading.
  std::thread sender([&] { EXPECT_EQ(client.SendAll(text.data(), text.size()), 300000); });
  std::string received;
  char buffer[65536];
  while (received.size() < text.size()) {
    // One call returns at most 65536 bytes and often fewer, so the text takes at least five rounds
    // and is gathered until its full length is there.
    const long got = server.Receive(buffer, sizeof buffer);
    ASSERT_GT(got, 0);
    received.append(buffer, static_cast<std::size_t>(got));
  }
  sender.join();
  EXPECT_EQ(received, text);

  client.Close();
  EXPECT_EQ(server.Receive(buffer, sizeof buffer), 0) << "a closed peer reads as 0 bytes";
  // The first send may still be taken before the peer's reset arrives; a later one fails, and
  // none raises a signal that would end the process.
  long sent = 0;
  for (int attempt = 0; attempt < 10 && sent >= 0; ++attempt) {
    sent = server.SendAll(text.data(), text.size());
  }
  EXPECT_LT(sent, 0);
}

TEST(Socket, ReceiveTimeOutAndNonBlockingReportTheirWinsockCodes) {
  Listener listener;
  Socket client;
  ASSERT_EQ(client.Create(SocketKind::kStream), kErrorSuccess);
  ASSERT_EQ(client.Connect(kLoopback, listener.port), kErrorSuccess);
  char byte;
  ASSERT_EQ(client.SetReceiveTimeout(50), kErrorSuccess);
  EXPECT_EQ(client.Receive(&byte, 1), -1);
  // Nobody sends to this client, so the 50 ms run out. The time-out has its own code, distinct
  // from the would-block code that the non-blocking socket gives below.
  EXPECT_EQ(ThreadError(), kErrorConnectionTimedOut);

  ASSERT_EQ(client.SetBlocking(false), kErrorSuccess);
  EXPECT_EQ(client.Receive(&byte, 1), -1);
  EXPECT_EQ(ThreadError(), kErrorSocketWouldBlock);
}

TEST(Socket, RefusedConnectionsFailBlockingAndNonBlocking) {
  std::uint16_t closed_port;
  {
    Listener gone;
    // The listener ends with this block, which leaves a port number that was valid a moment ago
    // and on which nobody listens.
    closed_port = gone.port;
  }
  Socket blocking;
  ASSERT_EQ(blocking.Create(SocketKind::kStream), kErrorSuccess);
  EXPECT_EQ(blocking.Connect(kLoopback, closed_port), kErrorConnectionRefused);

  Socket pending;
  ASSERT_EQ(pending.Create(SocketKind::kStream), kErrorSuccess);
  ASSERT_EQ(pending.SetBlocking(false), kErrorSuccess);
  const ErrorCode started = pending.Connect(kLoopback, closed_port);
  // Loopback may refuse at once or only after the call has returned, so both paths are accepted.
  // On the slower one the reason comes from WaitConnected through ThreadError.
  if (started == kErrorSocketWouldBlock) {
    EXPECT_EQ(pending.WaitConnected(2000), ConnectWait::kFailed);
    EXPECT_EQ(ThreadError(), kErrorConnectionRefused);
  } else {
    EXPECT_EQ(started, kErrorConnectionRefused);
  }
}

TEST(Socket, NonBlockingConnectCompletesThroughTheWait) {
  Listener listener;
  Socket client;
  ASSERT_EQ(client.Create(SocketKind::kStream), kErrorSuccess);
  ASSERT_EQ(client.SetBlocking(false), kErrorSuccess);
  const ErrorCode started = client.Connect(kLoopback, listener.port);
  ASSERT_TRUE(started == kErrorSuccess || started == kErrorSocketWouldBlock);
  if (started == kErrorSocketWouldBlock) {
    EXPECT_EQ(client.WaitConnected(2000), ConnectWait::kConnected);
  }
}

TEST(Socket, ShutdownWakesABlockedAccept) {
  Listener listener;
  ErrorCode accepted = kErrorSuccess;
  std::thread acceptor([&] {
    Socket connection;
    accepted = listener.socket.Accept(&connection);
  });
  // Whether the acceptor is already blocked or not, a shut-down socket fails the accept.
  listener.socket.Shutdown();
  // The join is part of the check, since an accept that stayed blocked would hang here. It also
  // makes reading `accepted` from this thread correct without a lock.
  acceptor.join();
  EXPECT_EQ(accepted, kErrorOperationAborted);
}

}  // namespace
}  // namespace os

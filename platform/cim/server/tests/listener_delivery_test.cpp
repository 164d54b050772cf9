// One listener's deliveries: the URLs and networks a destination may name, the queue with its
// retries on a manual clock against loopback listeners of the test that answer, close at once
// or never answer, and an https listener proved by its certificate.
#include "platform/cim/server/listener_delivery.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/cim/http/stream.h"
#include "platform/cim/http/tls.h"
#include "platform/cim/server/e2e/tests/certificate.h"
#include "platform/os/clock.h"
#include "tests/support/cim_listener.h"

namespace cimserver {
namespace {

// Each row is parsed on its own. The rows cover the spelling of the scheme, default ports, the
// range of ports, and addresses in short, hexadecimal, zero-padded or IPv6 form, none of which may
// pass as a dotted address.
TEST(ListenerUrls, OnlyHttpAndHttpsToADottedAddressOrLocalhost) {
  struct Case {
    std::string text;
    bool ok;
    // The defaults let a refused row give just its text and false.
    bool https = false;
    std::string host = {};
    uint16_t port = 0;
    std::string path = {};
  } cases[] = {
      {"http://127.0.0.1:5990/cimlistener/x", true, false, "127.0.0.1", 5990, "/cimlistener/x"},
      {"HTTPS://10.1.2.3", true, true, "10.1.2.3", 443, "/"},
      {"http://localhost", true, false, "localhost", 80, "/"},
      {"http://127.0.0.1:65535/", true, false, "127.0.0.1", 65535, "/"},
      {"ftp://127.0.0.1/", false},
      {"http:/127.0.0.1/", false},
      {"http://", false},
      {"http://host.example/", false},
      {"http://127.1/", false},
      {"http://0x7f.0.0.1/", false},
      {"http://127.000.0.1/", false},
      {"http://256.0.0.1/", false},
      {"http://127.0.0.1:0/", false},
      {"http://127.0.0.1:65536/", false},
      {"http://127.0.0.1:/", false},
      {"http://u:p@127.0.0.1/", false},
      {"http://127.0.0.1/a?b", false},
      {"http://127.0.0.1/a#b", false},
      {"http://127.0.0.1/a b", false},
      {"http://127.0.0.1/\r\nHost: x", false},
      {"http://[::1]/", false},
      {"http://127.0.0.1/" + std::string(2100, 'a'), false},
  };
  for (const Case& c : cases) {
    Listener_Url url;
    std::string error;
    // ASSERT ends the test at the first wrong row. The text is cut to 60 characters in the message
    // because the last row is more than 2100 long.
    ASSERT_EQ(parse_listener_url(c.text, &url, &error), c.ok) << c.text.substr(0, 60) << ": " << error;
    if (!c.ok) {
      EXPECT_FALSE(error.empty());
      continue;
    }
    EXPECT_EQ(url.https, c.https);
    EXPECT_EQ(url.host, c.host);
    EXPECT_EQ(url.port, c.port);
    EXPECT_EQ(url.path, c.path);
  }
}

TEST(ListenerUrls, TheNetworksAllowWhatTheyCover) {
  Listener_Networks networks;
  // The parsed address is dereferenced unchecked, so pass well-formed dotted addresses only. The
  // capture is by reference, so calls after parse() below ask the new list.
  auto allows = [&](const char* address) { return networks.allows(*os::ParseIpv4(address)); };
  EXPECT_TRUE(allows("127.0.0.1"));
  EXPECT_TRUE(allows("127.255.0.9"));
  EXPECT_FALSE(allows("10.0.0.1"));
  EXPECT_EQ(networks.text(), "127.0.0.0/8");
  std::string error;
  ASSERT_TRUE(networks.parse("10.1.0.0/16, 192.168.7.7", &error)) << error;
  EXPECT_TRUE(allows("10.1.200.3"));
  EXPECT_FALSE(allows("10.2.0.1"));
  EXPECT_TRUE(allows("192.168.7.7"));
  EXPECT_FALSE(allows("192.168.7.8"));
  EXPECT_FALSE(allows("127.0.0.1")) << "the list replaces loopback";
  // In turn: a length above 32, an address of three parts, an empty list, a slash without a
  // length, a word, and a comma with nothing after it.
  for (const char* bad : {"10.0.0.0/33", "10.0.0/8", "", "10.0.0.0/", "any", "10.0.0.0/8,"}) {
    EXPECT_FALSE(networks.parse(bad, &error)) << bad;
  }
  // text() gives the list in its normal form, without the blank and with /32 spelled out, not as
  // it was typed.
  EXPECT_EQ(networks.text(), "10.1.0.0/16,192.168.7.7/32") << "a refused list changes nothing";
}

using Manner = test_support::CimListener::Manner;

// The delivery's view of a listener of the test.
Listener_Url UrlOf(const test_support::CimListener& listener) {
  // ASSERT cannot be used in a function that returns a value, so a URL that fails to parse marks
  // the test as failed and the default one is returned.
  Listener_Url url;
  std::string error;
  EXPECT_TRUE(parse_listener_url(listener.Url("/listener"), &url, &error)) << error;
  return url;
}

// Two kinds of time meet here: the pauses between attempts run on clock_, which moves only when a
// test advances it, while the timeout of a request runs in real time. Each test makes its delivery
// as a local, so it is gone before the clock, the lock and the lines it uses.
class ListenerDelivery : public ::testing::Test {
 protected:
  Delivery_Settings Settings(size_t queue_length = 8) {
    Delivery_Settings settings;
    settings.queue_length = queue_length;
    // Two retries follow the first attempt, so an indication is dropped after three connections.
    settings.retry_attempts = 2;
    // NextRetry advances the clock by this same amount; a longer pause here would leave the tests
    // waiting for an attempt that never starts.
    settings.retry_interval_ms = 5000;
    // Real time: only a listener that never answers waits it out; one that answers gets as long
    // as a loaded machine needs.
    settings.timeout_ms = 30000;
    return settings;
  }
  Delivery_Log Log() {
    // The function holds a pointer to the fixture and takes the lock on each line, since the
    // delivery may call it from its own thread while the test reads.
    return [this](const std::string& line) {
      std::lock_guard<std::mutex> hold(lock_);
      lines_.push_back(line);
    };
  }
  std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> hold(lock_);
    return lines_;
  }
  static std::shared_ptr<const std::string> Body(const std::string& text) {
    // The tags add 11 bytes to the text, which the check of Content-Length counts on.
    return std::make_shared<const std::string>("<CIM>" + text + "</CIM>");
  }
  // Waits until the listener has taken `attempts` connections and the delivery thread waits in
  // the retry pause after the last of them, then moves the clock past the pause.
  void NextRetry(const test_support::CimListener& listener, size_t attempts) {
    while (listener.connections() < attempts) std::this_thread::yield();
    // The clock may move only once the delivery thread is waiting on it. Advanced earlier, the
    // pause would start from the new time and nothing would ever end it.
    clock_.AwaitBlockedWaiters(1);
    clock_.Advance(5000);
  }
  // Waits until the delivery thread is idle again after `attempts` connections.
  void Idle(const test_support::CimListener& listener, size_t attempts) { NextRetryWait(listener, attempts); }
  // An idle delivery thread blocks on the clock just as one in a retry pause does, so this wait
  // serves both. The number of connections the caller gives tells which of the two it is.
  void NextRetryWait(const test_support::CimListener& listener, size_t attempts) {
    while (listener.connections() < attempts) std::this_thread::yield();
    clock_.AwaitBlockedWaiters(1);
  }

  os::ManualClock clock_;
  // Declared after clock_, so the override is undone before the clock it points to is destroyed.
  os::ScopedClockOverride use_clock_{clock_};
  // Guards lines_.
  std::mutex lock_;
  std::vector<std::string> lines_;
};

// The listener treats its connections in the order given: the first is closed, the second refused
// with status 500, the third answered. Both kinds of failure must lead to another attempt.
TEST_F(ListenerDelivery, AFailedRequestIsTriedAgainAfterThePauseAndThenTaken) {
  test_support::CimListener listener({Manner::kCloseAtOnce, Manner::kRefuse500, Manner::kAnswer});
  Listener_Delivery delivery("test", UrlOf(listener), Settings(), Log());
  delivery.Post(1, Body("first"));
  NextRetry(listener, 1);
  NextRetry(listener, 2);
  // Waiting for the idle state, not just for the third connection, lets the answer be taken in
  // before the counters are read.
  Idle(listener, 3);
  EXPECT_EQ(listener.connections(), 3u);
  // Three connections but two requests: the one closed at once leaves none. Index 1 is therefore
  // the request of the third connection.
  ASSERT_EQ(listener.requests().size(), 2u);
  const std::string taken = listener.requests()[1];
  EXPECT_EQ(taken.rfind("POST /listener HTTP/1.1\r\n", 0), 0u) << taken;
  // The length is that of "<CIM>first</CIM>": 5 + 5 + 6 = 16.
  for (const char* header : {"CIMExport: MethodRequest\r\n", "CIMExportMethod: ExportIndication\r\n",
                             "Content-Length: 16\r\n", "Content-Type: application/xml; charset=\"utf-8\"\r\n"}) {
    EXPECT_NE(taken.find(header), std::string::npos) << header;
  }
  EXPECT_NE(taken.find("\r\n\r\n<CIM>first</CIM>"), std::string::npos);
  EXPECT_EQ(delivery.delivered(), 1u);
  EXPECT_EQ(delivery.dropped(), 0u);
  EXPECT_TRUE(Lines().empty());
}

TEST_F(ListenerDelivery, AListenerThatNeverAnswersIsDroppedAfterTheRetriesWithALine) {
  test_support::CimListener listener({Manner::kHang});
  Delivery_Settings settings = Settings();
  // This passes in real time for each of the three attempts, so the test takes about 0.6 seconds.
  settings.timeout_ms = 200;
  Listener_Delivery delivery("hanging (127.0.0.1)", UrlOf(listener), settings, Log());
  delivery.Post(1, Body("lost"));
  NextRetry(listener, 1);
  NextRetry(listener, 2);
  Idle(listener, 3);
  EXPECT_EQ(listener.connections(), 3u);
  EXPECT_EQ(delivery.dropped(), 1u);
  ASSERT_EQ(Lines().size(), 1u);
  // The count in the line includes the first attempt: 1 + 2 retries = 3. The name is the one given
  // to the constructor, not the URL.
  EXPECT_EQ(Lines()[0],
            "an indication to listener hanging (127.0.0.1) was dropped after 3 attempts: the listener "
            "closed the connection or answered nothing within 200 ms");
}

TEST_F(ListenerDelivery, AForgottenSubscriptionIsNotTriedAgainAndAFullQueueDropsItsOldest) {
  test_support::CimListener listener({Manner::kCloseAtOnce, Manner::kAnswer});
  // The indication being tried takes no place in the queue of two: with the first one in its
  // pause, "a" and "b" both fit, and "c" is the first to push one out.
  Listener_Delivery delivery("test", UrlOf(listener), Settings(2), Log());
  delivery.Post(1, Body("forgotten"));
  NextRetryWait(listener, 1);  // in the pause after the first attempt
  delivery.Post(2, Body("a"));
  delivery.Post(2, Body("b"));
  delivery.Post(2, Body("c"));  // the queue holds two: "a" goes
  // The clock is not advanced after this, so Forget itself has to end the pause; otherwise "b" and
  // "c" would stay behind the forgotten indication and Idle would never return.
  delivery.Forget(1);
  // Connection 1 was the closed attempt, 2 carries "b" and 3 carries "c".
  Idle(listener, 3);
  // Only "a" counts as dropped; a forgotten indication is neither counted nor reported.
  EXPECT_EQ(delivery.dropped(), 1u);
  std::vector<std::string> bodies;
  for (const std::string& request : listener.requests()) bodies.push_back(request.substr(request.find("<CIM>")));
  EXPECT_EQ(bodies, (std::vector<std::string>{"<CIM>b</CIM>", "<CIM>c</CIM>"}));
  ASSERT_EQ(Lines().size(), 1u) << "the forgotten one is not reported";
  EXPECT_EQ(Lines()[0], "the indication queue of listener test is full (2): its oldest indication was dropped");
}

TEST_F(ListenerDelivery, StopCutsARequestUnderWayAndTakesNoMore) {
  test_support::CimListener listener({Manner::kHang});
  Delivery_Settings settings = Settings();
  // Long enough that a Stop which waited for the request would show as a test running for a
  // minute.
  settings.timeout_ms = 60000;
  Listener_Delivery delivery("test", UrlOf(listener), settings, Log());
  delivery.Post(1, Body("cut"));
  while (listener.connections() == 0) std::this_thread::yield();
  delivery.Stop();  // returns at once although the listener would hold the request a minute
  // Posting after Stop has to be harmless: no new connection, no count and no line.
  delivery.Post(1, Body("late"));
  EXPECT_EQ(listener.connections(), 1u);
  EXPECT_EQ(delivery.delivered(), 0u);
  EXPECT_TRUE(Lines().empty()) << "a stop drops nothing worth a line";
}

// An https listener: the delivery runs the handshake and proves the listener by the certificate
// it is told to trust, and one it cannot prove is never sent the request.
class HttpsListener {
 public:
  // The socket listens before the thread starts and before Url() can be asked, so a delivery can
  // connect as soon as the object exists. A constructor cannot use ASSERT, so success with the
  // certificate is kept for ready().
  explicit HttpsListener(const std::string& folder) {
    const std::string key = folder + "/key.pem";
    certificate_ = folder + "/certificate.pem";
    std::string error;
    ready_ = cimtest::make_self_signed_certificate(key, certificate_) && tls_.load(certificate_, key, &error);
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays 0, so the kernel picks a free one; getsockname reads it back for Url().
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(fd_, 4);
    socklen_t length = sizeof address;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] {
      for (;;) {
        const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        // The destructor's shutdown makes accept4 fail, which is how the thread ends.
        if (client < 0) return;
        // Counted before the handshake, so connections whose handshake fails are included.
        ++connections_;
        std::string why;
        std::unique_ptr<cimhttp::Stream> stream = tls_.accept(client, &why);
        // A client that does not trust the certificate breaks off the handshake. The loop then
        // goes on to the next connection and records no request.
        if (!stream) {
          ::close(client);
          continue;
        }
        std::string request;
        char chunk[4096];
        // The request may arrive in pieces, so it is read up to the closing tag of the body; an
        // end of the stream stops the loop as well.
        while (request.find("</CIM>") == std::string::npos) {
          const size_t got = stream->read_some(chunk, sizeof chunk);
          if (got == 0) break;
          request.append(chunk, got);
        }
        const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n";
        stream->write_all(answer.data(), answer.size());
        std::lock_guard<std::mutex> hold(lock_);
        requests_.push_back(request);
      }
    });
  }
  // The order matters: shutdown wakes the thread from accept4, join waits until it no longer uses
  // the descriptor, and only then is the descriptor closed.
  ~HttpsListener() {
    ::shutdown(fd_, SHUT_RDWR);
    thread_.join();
    ::close(fd_);
  }
  bool ready() const { return ready_; }
  const std::string& certificate() const { return certificate_; }
  size_t connections() const { return connections_.load(); }
  std::vector<std::string> requests() {
    std::lock_guard<std::mutex> hold(lock_);
    return requests_;
  }
  Listener_Url Url() const {
    Listener_Url url;
    std::string error;
    EXPECT_TRUE(parse_listener_url("https://localhost:" + std::to_string(port_) + "/listener", &url, &error));
    return url;
  }

 private:
  cimhttp::Tls_Context tls_;
  std::string certificate_;
  bool ready_ = false;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<size_t> connections_{0};
  std::mutex lock_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

TEST_F(ListenerDelivery, AnHttpsListenerIsProvedByTheTrustedCertificateOrSentNothing) {
  // mkdtemp replaces the six X in place, so this has to be a writable array.
  char folder[] = "/tmp/lumivane-https-listener-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  HttpsListener listener(folder);
  ASSERT_TRUE(listener.ready());
  Delivery_Settings trusting = Settings();
  // A self-signed certificate is its own issuer, so the listener's certificate file serves as the
  // list of trusted authorities.
  trusting.trust_file = listener.certificate();
  {
    Listener_Delivery delivery("trusted", listener.Url(), trusting, Log());
    delivery.Post(1, Body("secret"));
    while (delivery.delivered() == 0 && delivery.dropped() == 0) std::this_thread::yield();
    // The wait above also ends on a drop, so a failed delivery shows here as a wrong count and not
    // as a hanging test.
    EXPECT_EQ(delivery.delivered(), 1u);
    ASSERT_EQ(listener.requests().size(), 1u);
    EXPECT_NE(listener.requests()[0].find("<CIM>secret</CIM>"), std::string::npos);
  }
  // The system's authorities do not vouch for a self-signed listener: no attempt gets through.
  Delivery_Settings system = Settings();
  // Without retries the first failed handshake drops the indication, so the manual clock need not
  // be advanced.
  system.retry_attempts = 0;
  Listener_Delivery delivery("unproved", listener.Url(), system, Log());
  delivery.Post(1, Body("kept"));
  while (Lines().empty()) std::this_thread::yield();  // the line comes once the drop is counted
  // The one request is still that of the trusted delivery.
  EXPECT_EQ(listener.requests().size(), 1u) << "the unproved listener got nothing";
  ASSERT_EQ(Lines().size(), 1u);
  EXPECT_NE(Lines()[0].find("TLS handshake with localhost failed"), std::string::npos) << Lines()[0];
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace cimserver

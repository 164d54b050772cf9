// Reading HTTP requests from a real socket: pipelined and keep-alive requests, the bounds on
// headers and bodies, malformed input, and Basic credentials.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "platform/cim/http/http_message.h"

namespace cimhttp {
namespace {

// A stream whose far end a test writes into.
struct Socket_Pair {
  // One end of a connected local socket pair becomes the stream under test, and the other stays a
  // raw descriptor for the test to write to and close.
  Socket_Pair() {
    int fds[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    stream = make_tcp_stream(fds[0]);
    far_end = fds[1];
  }
  // The far end is closed here only when the test has not done it already, since a second close
  // could hit a descriptor number that has been reused.
  ~Socket_Pair() {
    if (far_end >= 0) ::close(far_end);
  }
  // Tests write the whole text before anything reads, on one thread, so it must fit in the
  // socket's buffer or the write would block for good. A failed assertion here leaves only send(),
  // not the calling test.
  void send(const std::string& text) { ASSERT_EQ(::write(far_end, text.data(), text.size()), static_cast<ssize_t>(text.size())); }
  void close_far_end() {
    ::close(far_end);
    far_end = -1;
  }
  std::unique_ptr<Stream> stream;
  int far_end = -1;
};

// Both requests arrive in one write, so the reader must end the first body after 5 bytes and keep
// the rest for the next call. The same request object is used again, so "hello" must not survive
// into the second, whose body is empty.
TEST(RequestReaderTest, ReadsPipelinedRequestsWithTheirBodies) {
  Socket_Pair pair;
  pair.send("POST /cimom HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\nCIMOperation: MethodCall\r\n\r\nhello"
            "POST /cimom HTTP/1.1\r\nconnection: Close\r\nContent-Length: 0\r\n\r\n");
  // With the far end closed, the third next() finds the end of the stream between two requests and
  // reports CLOSED instead of waiting.
  pair.close_far_end();
  Request_Reader reader(*pair.stream, Http_Limits{});
  Http_Request request;
  std::string why;
  ASSERT_EQ(reader.next(&request, &why), Read_Status::OK) << why;
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.target, "/cimom");
  EXPECT_EQ(request.body, "hello");
  // The header was sent as "CIMOperation", so this lookup also shows that names match in any
  // letter case.
  ASSERT_NE(request.header("cimoperation"), nullptr);
  EXPECT_EQ(*request.header("cimoperation"), "MethodCall");
  EXPECT_TRUE(request.keep_alive());
  ASSERT_EQ(reader.next(&request, &why), Read_Status::OK) << why;
  EXPECT_TRUE(request.body.empty());
  EXPECT_FALSE(request.keep_alive());
  EXPECT_EQ(reader.next(&request, &why), Read_Status::CLOSED);
}

// HTTP/1.1 keeps the connection unless "close" is listed, and HTTP/1.0 keeps it only when
// "keep-alive" is. The option counts anywhere in the comma-separated list and in any letter case.
TEST(RequestReaderTest, KeepAliveFollowsTheVersionAndTheConnectionHeader) {
  struct Case {
    const char* version;
    const char* connection;
    bool keep_alive;
  } cases[] = {
      {"HTTP/1.1", nullptr, true},
      {"HTTP/1.1", "Keep-Alive, TE", true},
      {"HTTP/1.1", "TE, close", false},
      {"HTTP/1.0", nullptr, false},
      {"HTTP/1.0", "keep-alive", true},
  };
  for (const Case& c : cases) {
    Http_Request r;
    r.version = c.version;
    if (c.connection) r.headers.emplace_back("Connection", c.connection);
    EXPECT_EQ(r.keep_alive(), c.keep_alive) << c.version << " " << (c.connection ? c.connection : "");
  }
}

// Each text gets its own connection that ends right after it. The case with Content-Length 65
// sends no body at all, so the refusal has to come from the declared length, before any body is
// read.
TEST(RequestReaderTest, RefusesMalformedAndOversizedRequests) {
  Http_Limits limits;
  // The limits are small so that short texts cross them: a 300-byte header value passes 256 bytes,
  // and five headers pass the limit of 4 while staying far below the byte limit.
  limits.max_header_bytes = 256;
  limits.max_body_bytes = 64;
  limits.max_headers = 4;
  struct Case {
    std::string text;
    Read_Status status;
    const char* why;
  } cases[] = {
      {"GARBAGE\r\n\r\n", Read_Status::MALFORMED, "malformed request line"},
      {"GET / HTTP/2.0\r\n\r\n", Read_Status::MALFORMED, "unsupported HTTP version 'HTTP/2.0'"},
      {"POST / HTTP/1.1\r\nNoColon\r\n\r\n", Read_Status::MALFORMED, "malformed header line"},
      {"POST / HTTP/1.1\r\nContent-Length: -4\r\n\r\n", Read_Status::MALFORMED, "malformed Content-Length '-4'"},
      {"POST / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab", Read_Status::MALFORMED,
       "conflicting Content-Length headers"},
      {"POST / HTTP/1.1\r\nContent-Length: 65\r\n\r\n", Read_Status::TOO_LARGE,
       "the request body of 65 bytes exceeds 64 bytes"},
      {"POST / HTTP/1.1\r\nX: " + std::string(300, 'a') + "\r\n\r\n", Read_Status::TOO_LARGE,
       "the request headers exceed 256 bytes"},
      {"POST / HTTP/1.1\r\nA: 1\r\nB: 1\r\nC: 1\r\nD: 1\r\nE: 1\r\n\r\n", Read_Status::TOO_LARGE, "more than 4 headers"},
      {"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", Read_Status::UNSUPPORTED_ENCODING,
       "transfer coding 'chunked' is not supported"},
      {"POST / HTTP/1.1\r\nContent-Length: 10\r\n\r\nshort", Read_Status::MALFORMED,
       "connection closed inside a request body"},
      {"POST / HTTP/1.1\r\nHost", Read_Status::MALFORMED, "connection closed inside a request"},
  };
  for (const Case& c : cases) {
    Socket_Pair pair;
    pair.send(c.text);
    pair.close_far_end();
    Request_Reader reader(*pair.stream, limits);
    Http_Request request;
    std::string why;
    EXPECT_EQ(reader.next(&request, &why), c.status) << c.text.substr(0, 40);
    // The exact message is part of the test, so rewording one in the reader means changing the
    // table too.
    EXPECT_EQ(why, c.why);
  }
}

// Content-Length is not among the headers set here: wire_text() derives it from the two-byte body
// and writes it, then "Connection: close", after the headers that were added.
TEST(ResponseTest, CarriesItsLengthAndTheCloseHeader) {
  Http_Response r;
  r.status = 401;
  r.reason = "Unauthorized";
  r.headers.emplace_back("WWW-Authenticate", "Basic realm=\"x\"");
  r.body = "no";
  r.close = true;
  EXPECT_EQ(r.wire_text(),
            "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"x\"\r\nContent-Length: 2\r\n"
            "Connection: close\r\n\r\nno");
}

// "dTpw" is "u:p". The split is at the first colon, so "admin:s3cr:t" gives the user "admin" and
// the password "s3cr:t", and a lone colon ("Og==") is accepted with both parts empty.
TEST(BasicAuthorizationTest, DecodesUserAndPassword) {
  struct Case {
    const char* header;
    bool ok;
    const char* user;
    const char* password;
  } cases[] = {
      {"Basic dTpw", true, "u", "p"},
      {"basic YWRtaW46czNjcjp0", true, "admin", "s3cr:t"},  // the password may hold a colon
      {"Basic Og==", true, "", ""},
      {"Digest dTpw", false, "", ""},
      {"Basic dXNlcg==", false, "", ""},   // no colon
      {"Basic d$Rw", false, "", ""},
      {"Basic dTpw=x", false, "", ""},
  };
  for (const Case& c : cases) {
    std::string user, password;
    EXPECT_EQ(parse_basic_authorization(c.header, &user, &password), c.ok) << c.header;
    // What the outputs hold after a refusal is left open.
    if (c.ok) {
      EXPECT_EQ(user, c.user);
      EXPECT_EQ(password, c.password);
    }
  }
}

}  // namespace
}  // namespace cimhttp

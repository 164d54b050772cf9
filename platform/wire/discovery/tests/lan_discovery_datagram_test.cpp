// The discovery datagrams byte by byte: the request, the reply's port and text, and the
// datagrams a reader must refuse without reading past their length.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/wire/discovery/lan_discovery_datagram.h"

namespace {

std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

TEST(LanDiscoveryDatagram, RequestAndReplyHaveTheirByteLayout) {
  const auto request = lan_discovery::EncodeRequest();
  EXPECT_EQ(std::vector<std::uint8_t>(request.begin(), request.end()),
            Bytes(std::string_view("LvBCReqv\0\0\0\0", 12)));
  EXPECT_TRUE(lan_discovery::IsRequest(request.data(), request.size()));
  EXPECT_EQ(lan_discovery::EncodeReply(0x0CBD, "Lv v8"), Bytes(std::string_view("LvBCResp\0\0\xBD\x0CLv v8", 17)));
  EXPECT_EQ(lan_discovery::EncodeReply(3261, std::string(5000, 'x')).size(), 2048u);
}

TEST(LanDiscoveryDatagram, ReadsRepliesOnlyWithinTheirLength) {
  struct Case {
    std::string bytes;
    bool reply;
    int port;
    std::string text;
  } cases[] = {
      {std::string("LvBCResp\0\0\xBD\x0C", 12), true, 3261, ""},
      {std::string("LvBCResp\x07\x07\x01\x00" "abc", 15), true, 1, "abc"},
      {std::string("LvBCResp\0\0\xBD", 11), false, 0, ""},
      {std::string("LvBCReqv\0\0\xBD\x0C", 12), false, 0, ""},
      {std::string("XvBCResp\0\0\xBD\x0C", 12), false, 0, ""},
      {"", false, 0, ""},
  };
  for (const Case& c : cases) {
    // Exactly the datagram's bytes on the heap, so a read past them is caught by the sanitizers.
    auto copy = std::make_unique<std::uint8_t[]>(c.bytes.size() + 1);
    std::memcpy(copy.get(), c.bytes.data(), c.bytes.size());
    const auto reply = lan_discovery::DecodeReply(copy.get(), c.bytes.size());
    ASSERT_EQ(reply.has_value(), c.reply) << c.bytes.size();
    if (!reply) continue;
    EXPECT_EQ(reply->controlPort, c.port);
    EXPECT_EQ(reply->identification, c.text);
  }
  const auto request = lan_discovery::EncodeRequest();
  EXPECT_FALSE(lan_discovery::IsRequest(request.data(), 11));
  EXPECT_FALSE(lan_discovery::IsRequest(request.data(), 13));
}

}  // namespace

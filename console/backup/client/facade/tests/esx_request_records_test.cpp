// The ESX host records: each carries the address, a login and a password at its own places.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/backup/client/facade/esx_request_records.h"

namespace {

using namespace backup_requests;

// One record kind: its builder, where the texts land (absolute offsets) and their sizes.
struct EsxRecordCase {
  const char* name;
  std::function<std::optional<std::vector<uint8_t>>(std::string_view, std::string_view,
                                                    std::string_view)> make;
  std::size_t addressAt, addressSpan, loginAt, loginSpan, passwordAt, passwordSpan;
};

template <class Request>
std::function<std::optional<std::vector<uint8_t>>(std::string_view, std::string_view,
                                                  std::string_view)>
BytesOf() {
  return [](std::string_view a, std::string_view l, std::string_view p)
             -> std::optional<std::vector<uint8_t>> {
    const std::optional<Request> request = Request::Make(a, l, p);
    if (!request) return std::nullopt;
    return std::vector<uint8_t>(request->bytes.begin(), request->bytes.end());
  };
}

std::string TextAt(const std::vector<uint8_t>& bytes, std::size_t at, std::size_t span) {
  return backup_wire::ReadText(backup_wire::Bytes(bytes.data(), bytes.size()), at, span);
}

TEST(BackupTransportRequests, EachEsxRecordCarriesItsTextsWholeAtItsOwnPlacesOrNothing) {
  const EsxRecordCase cases[] = {
      {"connect", BytesOf<EsxConnectRequest>(), 0, 64, 64, 32, 96, 128},
      {"register", BytesOf<EsxRegisterRequest>(), 0, 64, 64, 64, 192, 64},
      {"enumerate", BytesOf<EsxEnumerateRequest>(), 268, 16, 284, 21, 305, 128},
  };
  for (const EsxRecordCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<std::vector<uint8_t>> bytes = c.make("10.0.0.9", "root", "Pw\xc3\xa9-9");
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(TextAt(*bytes, c.addressAt, c.addressSpan), "10.0.0.9");
    EXPECT_EQ(TextAt(*bytes, c.loginAt, c.loginSpan), "root");
    EXPECT_EQ(TextAt(*bytes, c.passwordAt, c.passwordSpan), "Pw\xc3\xa9-9");
    // Each field takes a text one byte short of its size and refuses one that fills it.
    const std::string fits[] = {std::string(c.addressSpan - 1, 'a'),
                                std::string(c.loginSpan - 1, 'l'),
                                std::string(c.passwordSpan - 1, 'p')};
    const std::optional<std::vector<uint8_t>> full = c.make(fits[0], fits[1], fits[2]);
    ASSERT_TRUE(full.has_value());
    EXPECT_EQ(TextAt(*full, c.passwordAt, c.passwordSpan), fits[2]);
    EXPECT_FALSE(c.make(std::string(c.addressSpan, 'a'), "root", "pw"));
    EXPECT_FALSE(c.make("10.0.0.9", std::string(c.loginSpan, 'l'), "pw"));
    EXPECT_FALSE(c.make("10.0.0.9", "root", std::string(c.passwordSpan, 'p')));
  }
  const std::optional<EsxEnumerateRequest> enumerate =
      EsxEnumerateRequest::Make("10.0.0.9", "root", "pw");
  ASSERT_TRUE(enumerate.has_value());
  EXPECT_EQ(enumerate->U32(0), 602u);
  EXPECT_EQ(enumerate->U32(4), 1u);
  EXPECT_EQ(enumerate->U32(264), 0u);
}

}  // namespace

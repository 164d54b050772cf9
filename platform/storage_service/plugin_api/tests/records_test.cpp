/*
 * Checks the search for the session entry in a command's list and the text form of a logger's
 * address. The list is built by hand with another entry in front, then damaged step by step to
 * show when the search gives up.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/storage_service/plugin_api/logger.h"
#include "platform/storage_service/plugin_api/session_info.h"
#include "platform/storage_service/plugin_api/storage_interface.h"

namespace ssc {
namespace {

TEST(SessionEntryTest, FindsTheEntryOfKindSessionOnly) {
  // The foreign entry fills bytes 8 to 23, so the session entry starts at byte 24 and the whole
  // list is 104 bytes.
  struct {
    uint32_t total;
    uint32_t reserved;
    uint16_t other_size;
    uint16_t other_kind;
    uint8_t other_body[12];
    SessionInfo session;
  } list{};
  list.total = 8 + 16 + sizeof(SessionInfo);
  list.other_size = 16;
  list.other_kind = 7;
  list.session.EntrySize = sizeof(SessionInfo);
  list.session.EntryKind = kSessionEntry;
  list.session.SessionId = 42;

  const SessionInfo* found = FindSessionEntry(&list);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->SessionId, 42u);

  // A total length that ends before the session entry leaves the command internal.
  list.total = 8 + 16 + 40;
  // The entry's header still fits into these 64 bytes, but its end at 24 + 80 = 104 does not.
  EXPECT_EQ(FindSessionEntry(&list), nullptr);
  // A malformed entry size must not loop forever.
  list.total = 8 + 16 + sizeof(SessionInfo);
  list.other_size = 0;
  EXPECT_EQ(FindSessionEntry(&list), nullptr);
  EXPECT_EQ(FindSessionEntry(nullptr), nullptr);
}

TEST(LoggerAddressTest, RoundTripsAndRefusesOtherTexts) {
  // No object exists at this address; the test only formats, parses and compares it.
  auto* fake = reinterpret_cast<LoggerObject*>(uintptr_t{0x7f12345678a0});
  EXPECT_EQ(FormatLoggerAddress(fake), "0x7f12345678a0");
  EXPECT_EQ(ParseLoggerAddress(FormatLoggerAddress(fake).c_str()), fake);
  // Missing digits, a missing prefix or trailing characters must all give null rather than a
  // partly read address.
  for (const char* bad : {"", "0x", "12345", "0x12zz", "logger"}) {
    EXPECT_EQ(ParseLoggerAddress(bad), nullptr) << bad;
  }
  EXPECT_EQ(ParseLoggerAddress(nullptr), nullptr);
}

}  // namespace
}  // namespace ssc

// The ISID that a session's record hands to the plug-ins, read from the initiator port name.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "platform/storage_service/plugin_host/session_records.h"

namespace storage_service {
namespace {

TEST(SessionRecordsTest, TheIsidIsTheTwelveHexDigitsOfEitherCaseAtThePortNamesEnd) {
  using Isid = std::array<uint8_t, 6>;
  struct Case {
    const char* port_name;
    Isid isid;
  };
  // Two digits make one byte: 400001370000 gives 40 00 01 37 00 00. A wrong digit, 11 or 13
  // digits, a blank or no ISID at all expects six zeros.
  const Case cases[] = {
      {"iqn.x,i,0x400001370000", {0x40, 0x00, 0x01, 0x37, 0x00, 0x00}},
      {"iqn.x,i,0xaBcDeF012345", {0xab, 0xcd, 0xef, 0x01, 0x23, 0x45}},
      {"iqn.a,i,0x1,i,0x00000000FFfe", {0x00, 0x00, 0x00, 0x00, 0xff, 0xfe}},
      {"iqn.x,i,0x40000137000g", {}},
      {"iqn.x,i,0x40000137000", {}},
      {"iqn.x,i,0x4000013700000", {}},
      {"iqn.x,i,0x 00001370000", {}},
      {"iqn.x", {}},
  };
  for (const Case& c : cases) {
    Isid isid;
    // A filler that no case expects, so the zeros of a rejected name must have been written by
    // ParseIsid.
    isid.fill(0x5a);
    ParseIsid(c.port_name, isid.data());
    EXPECT_EQ(isid, c.isid) << c.port_name;
  }
}

}  // namespace
}  // namespace storage_service

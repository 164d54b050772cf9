// Network interface records from the texts of a reply or a channel list.
#include <gtest/gtest.h>

#include "automation/model/records/network_interface.h"

namespace {

using lumivanex::LumivaneNetworkInterface;

SharedPtr<LumivaneNetworkInterface> Make(const char* address, const char* port,
                                         const char* mask = "255.255.255.0",
                                         const char* mac = "") {
  // Takes the raw texts, so address and port parsing is part of what these tests exercise.
  return SharedPtr<LumivaneNetworkInterface>(new LumivaneNetworkInterface(address, port, mask, mac));
}

TEST(NetworkInterfaceRecord, TextAndEmptiness) {
  // Either part alone makes a record empty: the port "none" reads as 0, and an unreadable address
  // reads as 0.0.0.0. A port above 65535 is neither rejected nor cut down: 70000 keeps its digits
  // and the record is not empty.
  const struct {
    const char* address;
    const char* port;
    const char* text;
    bool empty;
  } cases[] = {{"10.0.0.5", "3260", "10.0.0.5:3260", false},
               {"10.0.0.5", "none", "10.0.0.5:0", true},
               {"not an address", "3260", "0.0.0.0:3260", true},
               {"10.0.0.5", "70000", "10.0.0.5:70000", false},
               {"", "", "0.0.0.0:0", true}};
  for (const auto& c : cases) {
    auto record = Make(c.address, c.port);
    EXPECT_EQ(record->GetText(), c.text) << c.address << " " << c.port;
    EXPECT_EQ(record->IsEmpty(), c.empty) << c.address << " " << c.port;
  }
  EXPECT_EQ(Make("10.0.0.5", "70000")->GetPort().GetValueText(), "70000");
  // The qualified call picks the base class's text, which is the address without the port.
  EXPECT_EQ(Make("10.0.0.5", "1")->NetworkInterface::GetText(), "10.0.0.5");
}

TEST(NetworkInterfaceRecord, ComparisonsWithRecordsAndValues) {
  auto record = Make("10.0.0.5", "3260", "255.255.255.0", "AA:bb");
  EXPECT_TRUE(record->Matches(WWTIPAddress("10.0.0.5"), ZIZPortNumber(3260),
                              WWTIPAddress("255.255.255.0"), "AA:bb"));
  // The MAC address is compared case-sensitively, so "aa:BB" does not match "AA:bb".
  EXPECT_FALSE(record->Matches(WWTIPAddress("10.0.0.5"), ZIZPortNumber(3260),
                               WWTIPAddress("255.255.255.0"), "aa:BB"));
  // Address, port and MAC agree here, so the mask alone decides.
  EXPECT_FALSE(record->Matches(WWTIPAddress("10.0.0.5"), ZIZPortNumber(3260),
                               WWTIPAddress("255.255.0.0"), "AA:bb"));
  EXPECT_TRUE(record->IsEqual(Make("10.0.0.5", "3260", "255.255.255.0", "AA:bb")));
  EXPECT_FALSE(record->IsEqual(Make("10.0.0.5", "3261", "255.255.255.0", "AA:bb")));
  // A null record is never equal, and the comparison must not dereference it.
  EXPECT_FALSE(record->IsEqual({}));
  // Only the address counts here: port and MAC both differ, and the records still match.
  EXPECT_TRUE(record->IsSameAddress(Make("10.0.0.5", "1")));
  EXPECT_FALSE(record->IsSameAddress(Make("10.0.0.6", "3260")));
  EXPECT_FALSE(record->IsSameAddress({}));
  EXPECT_EQ(record->GetMask().GetValueText(), "255.255.255.0");
  EXPECT_EQ(record->GetMACAddress(), "AA:bb");
}

}  // namespace

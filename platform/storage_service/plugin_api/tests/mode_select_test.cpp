/*
 * Checks how a MODE SELECT parameter list is read against the disk's current mode pages. The
 * helpers build the current pages, the parameter lists and the CDBs; each case then compares the
 * requested write cache setting and the refusal that ReadModeSelect returns. The six-byte form
 * carries the table of cases, and the ten-byte form is tested for its different header and length
 * field.
 */
#include "platform/storage_service/plugin_api/mode_select.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace ssc {
namespace {

// The pages of a disk that reports its Caching page (WCE as `wce`) and a Control page.
CurrentModePages Pages(bool wce, bool changeable) {
  // A page's second byte counts the bytes after the first two: 0x12 + 2 = 20 here, and 0x0A + 2 =
  // 12 for the Control page.
  std::vector<uint8_t> caching(20, 0);
  caching[0] = 0x08;
  caching[1] = 0x12;
  if (wce) caching[2] = kCachingPageWce;
  std::vector<uint8_t> control(12, 0);
  control[0] = 0x0A;
  control[1] = 0x0A;
  // A nonzero byte, so that sending the Control page back unchanged also has a set bit to match.
  control[3] = 0x10;
  return {{caching, control}, changeable};
}

// A MODE SELECT(6) parameter list: the header (with `descriptor` bytes of block descriptor)
// and the pages.
std::vector<uint8_t> List6(std::vector<std::vector<uint8_t>> pages, uint8_t descriptor = 0) {
  // The header is four bytes long and its last byte gives the length of the block descriptors,
  // which are left zero here.
  std::vector<uint8_t> list(4 + descriptor, 0);
  list[3] = descriptor;
  for (const auto& page : pages) list.insert(list.end(), page.begin(), page.end());
  return list;
}

// Builds a Caching page to send. With 0 or kCachingPageWce it equals the current page except
// perhaps for WCE; another bit in byte 2 makes it a forbidden change.
std::vector<uint8_t> Caching(uint8_t byte2) {
  std::vector<uint8_t> page(20, 0);
  page[0] = 0x08;
  page[1] = 0x12;
  page[2] = byte2;
  return page;
}

// The six-byte form has a single length byte, so a list for it must stay below 256 bytes.
std::vector<uint8_t> Cdb6(uint8_t flags, size_t length) {
  return {kModeSelect6, flags, 0, 0, uint8_t(length), 0};
}

// A case with an empty CDB gets one with PF set and the list's true length. Cases with their own
// CDB test its flags or a length that disagrees with the data; their 24 is the header's 4 bytes
// plus a 20-byte Caching page.
TEST(ModeSelectTest, OnlyWceChangesAndEveryOtherBitIsHeldToItsValue) {
  constexpr uint8_t kPf = 0x10;
  const std::vector<uint8_t> control = Pages(false, true).pages[1];
  // Index 1 is the Control page, following the order in which Pages returns them.
  std::vector<uint8_t> changed_control = control;
  changed_control[2] = 0x04;  // D_SENSE: not changeable
  std::vector<uint8_t> short_page = Caching(kCachingPageWce);
  // Only the length byte changes: the page announces 10 more bytes where the disk's own has 18.
  short_page[1] = 0x0A;
  struct Case {
    std::string name;
    std::vector<uint8_t> cdb;
    std::vector<uint8_t> list;
    bool changeable;
    std::optional<bool> write_cache;
    std::optional<SenseCode> refusal;
  } cases[] = {
      {"WCE on", {}, List6({Caching(kCachingPageWce)}), true, true, std::nullopt},
      {"WCE off", {}, List6({Caching(0)}), true, false, std::nullopt},
      {"with a block descriptor", {}, List6({Caching(kCachingPageWce)}, 8), true, true, std::nullopt},
      {"the PS bit is ignored", {}, List6({[] { auto p = Caching(0); p[0] |= 0x80; return p; }()}), true, false, std::nullopt},
      {"the Control page as it is", {}, List6({control}), true, std::nullopt, std::nullopt},
      {"both pages", {}, List6({control, Caching(kCachingPageWce)}), true, true, std::nullopt},
      {"an empty list changes nothing", Cdb6(kPf, 0), {}, true, std::nullopt, std::nullopt},
      {"WCE where it cannot change", {}, List6({Caching(kCachingPageWce)}), false, std::nullopt, kSenseInvalidFieldInParameterList},
      {"another caching bit (RCD)", {}, List6({Caching(0x01)}), true, std::nullopt, kSenseInvalidFieldInParameterList},
      {"a Control page bit", {}, List6({changed_control}), true, std::nullopt, kSenseInvalidFieldInParameterList},
      {"a page the disk has not", {}, List6({{0x04, 0x16, 0}}), true, std::nullopt, kSenseInvalidFieldInParameterList},
      {"a page of another length", {}, List6({short_page}), true, std::nullopt, kSenseInvalidFieldInParameterList},
      {"a subpage", {}, List6({[] { auto p = Caching(0); p[0] |= 0x40; return p; }()}), true, std::nullopt, kSenseInvalidFieldInParameterList},
      {"a page cut short", {}, [] { auto l = List6({Caching(0)}); l.resize(l.size() - 3); return l; }(), true, std::nullopt, kSenseParameterListLengthError},
      {"a header alone", {}, List6({}), true, std::nullopt, std::nullopt},
      {"a descriptor past the end", {}, {0, 0, 0, 8}, true, std::nullopt, kSenseParameterListLengthError},
      {"a header alone, cut", Cdb6(kPf, 3), {0, 0, 0}, true, std::nullopt, kSenseParameterListLengthError},
      {"less data than the length", Cdb6(kPf, 24), List6({}), true, std::nullopt, kSenseParameterListLengthError},
      {"without PF", Cdb6(0, 24), List6({Caching(0)}), true, std::nullopt, kSenseInvalidFieldInCdb},
      {"saving pages", Cdb6(kPf | 0x01, 24), List6({Caching(0)}), true, std::nullopt, kSenseInvalidFieldInCdb},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> cdb = c.cdb.empty() ? Cdb6(kPf, c.list.size()) : c.cdb;
    // The current WCE is always off here. "WCE off" still expects false rather than no value, so
    // the request reports what the list asks for even when nothing would change.
    const ModeSelectRequest request = ReadModeSelect(cdb, c.list, Pages(false, c.changeable));
    // No value means that the list held no Caching page or was refused; a refused list must not
    // leave a setting behind.
    EXPECT_EQ(request.write_cache, c.write_cache) << c.name;
    EXPECT_EQ(request.refusal, c.refusal) << c.name;
  }
}

TEST(ModeSelectTest, TheTenByteFormReadsItsLongerHeaderAndLength) {
  // This header is eight bytes long, with the descriptor length in its last two. With the 16-byte
  // descriptor and the 20-byte page the list comes to 44 bytes.
  std::vector<uint8_t> list(8 + 16, 0);
  list[7] = 16;  // a long LBA block descriptor
  const std::vector<uint8_t> page = Caching(kCachingPageWce);
  list.insert(list.end(), page.begin(), page.end());
  // The list length takes bytes 7 and 8, high byte first; 44 fits in the low one.
  const std::vector<uint8_t> cdb = {kModeSelect10, 0x10, 0, 0, 0, 0, 0, 0, uint8_t(list.size()), 0};
  EXPECT_EQ(ModeSelectListLength(cdb), list.size());
  const ModeSelectRequest request = ReadModeSelect(cdb, list, Pages(false, true));
  EXPECT_EQ(request.refusal, std::nullopt);
  EXPECT_EQ(request.write_cache, true);
}

}  // namespace
}  // namespace ssc

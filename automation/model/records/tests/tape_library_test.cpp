// A tape library's tapes and slots as its device record and its list replies give them: the
// "tapesinfo" entries with their size fields, the free tapes of the tape list, the slots.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "automation/model/records/tape_library.h"

namespace lumivanex {
namespace {

// An entry has exactly five comma-separated fields: kind, barcode, type, used space and size.
// Sizes come out in megabytes, so "2 GB" is 2 * 1024 = 2048 and "1 TB" is 1024 * 1024 = 1048576,
// with the unit in any letter case.
TEST(TapeLibraryRecords, TapesInfoEntriesReadTheirKindAndSizes) {
  // For a row that must not parse, the kind and sizes are fillers: the loop moves on before it
  // compares them.
  struct Case {
    std::string entry;
    bool parses;
    VTLSlotKind kind;
    uint64_t used, size;
  };
  // A unit of this length is accepted, and one character more makes the whole entry fail. An
  // accepted but unknown unit leaves the number unscaled, so "5 KB" reads as 5, whereas a bare "5"
  // without a unit reads as 0.
  const std::string longUnit(kLongestSizeUnit, 'x');
  const Case cases[] = {
      {"storage,B001,LTO4,2 GB,1 TB", true, SlotKindStorage, 2048, 1048576},
      {"drive,B002,LTO5,100 MB,1500 MB", true, SlotKindDrive, 100, 1500},
      {"transport,B003,LTO1,3 gb,2 tB", true, SlotKindTransport, 3072, 2097152},
      {"impexp,B004,LTO2,5,5 KB", true, SlotKindImportExport, 0, 5},
      {"Storage,B005,LTO4,1 MB,2 MB", true, SlotKindNone, 1, 2},
      {"shelf,B006,LTO4,x GB,7 " + longUnit, true, SlotKindNone, 0, 7},
      {"storage,B007,LTO4,1 MB,2 MB,extra", false, SlotKindNone, 0, 0},
      {"storage,B008,LTO4,1 MB", false, SlotKindNone, 0, 0},
      {"storage,,LTO4,1 MB,2 MB", false, SlotKindNone, 0, 0},
      {"storage,B009,LTO4,1 MB,2 " + longUnit + "y", false, SlotKindNone, 0, 0},
      {"storage,B010,LTO4,18446744073709551615 MB,1 MB", true, SlotKindStorage, UINT64_MAX, 1},
      {"storage,B011,LTO4,18446744073709551616 MB,1 MB", false, SlotKindNone, 0, 0},
      {"storage,B012,LTO4,18014398509481984 GB,1 MB", false, SlotKindNone, 0, 0},
      {"storage,B013,LTO4,-1 MB,1 MB", true, SlotKindStorage, 0, 1},
  };
  // Unreadable and negative numbers become 0 and keep the tape, but overflow drops it.
  // 18446744073709551615 MB just fits in 64 bits and one more does not; 18014398509481984 GB is 2
  // to the power of 54, and times 1024 it reaches 2 to the power of 64.
  for (const Case& c : cases) {
    const SharedPtr<LVVirtualTape> tape = ParseVirtualTape(c.entry);
    // Only the start of the entry is printed, because the entries with the long unit could fill
    // the log.
    ASSERT_EQ(tape.Get() != nullptr, c.parses) << c.entry.substr(0, 60);
    if (!c.parses) continue;
    EXPECT_EQ(tape->GetSlotKind(), c.kind) << c.entry.substr(0, 60);
    EXPECT_EQ(tape->GetUsedSpace(), c.used) << c.entry.substr(0, 60);
    EXPECT_EQ(tape->GetSize(), c.size) << c.entry.substr(0, 60);
  }
  const SharedPtr<LVVirtualTape> first = ParseVirtualTape("storage,B001,LTO4,2 GB,1 TB");
  EXPECT_EQ(first->GetBarcode(), "B001");
  EXPECT_EQ(first->GetTapeType(), "LTO4");
  EXPECT_TRUE(first->IsInSlot());
}

std::vector<std::string> Barcodes(const TapeList& tapes) {
  std::vector<std::string> barcodes;
  for (const SharedPtr<LVVirtualTape>& tape : *tapes) {
    // Adds "@" and the kind's number for a tape in a slot, so one string shows both barcode and
    // place: "B@4" is tape B in a drive, plain "A" a tape in no slot.
    barcodes.push_back(tape->GetBarcode() + (tape->IsInSlot() ? "@" + std::to_string(tape->GetSlotKind()) : ""));
  }
  return barcodes;
}

TEST(TapeLibraryRecords, TheTapeListIsTheSlottedTapesThenTheFreeOnes) {
  // Of these five entries three survive: the one without a barcode and the empty one are dropped.
  // "Storage" with a capital is no known kind, so D stays in the list but in no slot. Hence every
  // row below starts with B@4, D, E@2.
  const std::string info = "drive,B,LTO4,1 MB,2 MB;storage,,x,1 MB,2 MB;Storage,D,LTO4,1 MB,2 MB;;storage,E,L,1,2";
  struct Case {
    const char* body;
    std::vector<std::string> barcodes;
  };
  // The free tapes are those in alltapes less those in tapesinuse, compared with case. In use "B"
  // removes B, but "b" removes nothing, so B then appears twice, once slotted and once free. A
  // body that does not parse or has another root adds no free tapes and leaves the slotted ones
  // alone.
  const Case cases[] = {
      {"<response><alltapes>A,B,C</alltapes><tapesinuse>B</tapesinuse></response>",
       {"B@4", "D", "E@2", "A", "C"}},
      {"<response><alltapes>A,B,C</alltapes><tapesinuse>b</tapesinuse></response>",
       {"B@4", "D", "E@2", "A", "B", "C"}},
      {"<response><alltapes>A,,C</alltapes></response>", {"B@4", "D", "E@2", "A", "C"}},
      {"<response><tapesinuse>A</tapesinuse></response>", {"B@4", "D", "E@2"}},
      {"<response><alltapes>A", {"B@4", "D", "E@2"}},
      {"<other><alltapes>A</alltapes></other>", {"B@4", "D", "E@2"}},
      {"", {"B@4", "D", "E@2"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Barcodes(ParseVirtualTapeList(info, c.body)), c.barcodes) << c.body;
  // A free tape is known by its barcode only; type, size and slot stay unset.
  const TapeList free = ParseVirtualTapeList("", "<response><alltapes>F</alltapes></response>");
  ASSERT_EQ(free->size(), 1u);
  EXPECT_EQ((*free)[0]->GetTapeType(), "");
  EXPECT_EQ((*free)[0]->GetSize(), 0u);
  EXPECT_FALSE((*free)[0]->IsInSlot());
}

TEST(TapeLibraryRecords, SlotsReadTheirKindNameAndTape) {
  // The comment between the slots must not be taken for one. A number outside the known kinds,
  // such as 7, and a text both give SlotKindNone, and the slot stays in the list.
  const SlotList slots = ParseVTLSlotList(
      "<response><slot><slotname>Slot_1</slotname><slottype>2</slottype><tapename>T1</tapename></slot>"
      "<!-- a comment --><slot><slotname>Slot_2</slotname><slottype>4</slottype><tapename>&lt;empty&gt;</tapename></slot>"
      "<slot><slotname>Slot_3</slotname><slottype>7</slottype><tapename>was &lt;empty&gt; here</tapename></slot>"
      "<slot><slotname>Slot_4</slotname><slottype>text</slottype></slot>"
      "<slot><slottype>3</slottype><tapename>T5</tapename></slot></response>");
  struct Expected {
    const char* name;
    VTLSlotKind kind;
    const char* barcode;
    bool empty;
  };
  // The marker "<empty>" anywhere in the tape name makes the slot empty and clears its barcode, as
  // Slot_3 shows. A missing tape name has the same effect.
  const Expected expected[] = {{"Slot_1", SlotKindStorage, "T1", false},
                               {"Slot_2", SlotKindDrive, "", true},
                               {"Slot_3", SlotKindNone, "", true},
                               {"Slot_4", SlotKindNone, "", true},
                               {"", SlotKindImportExport, "T5", false}};
  // Fatal, because the loop indexes both lists by the same number.
  ASSERT_EQ(slots->size(), std::size(expected));
  for (std::size_t i = 0; i < slots->size(); ++i) {
    const LVVTLSlot& slot = *(*slots)[i];
    EXPECT_EQ(slot.GetSlotName(), expected[i].name) << i;
    EXPECT_EQ(slot.GetSlotKind(), expected[i].kind) << i;
    EXPECT_EQ(slot.GetBarcode(), expected[i].barcode) << i;
    EXPECT_EQ(slot.IsEmpty(), expected[i].empty) << i;
  }
  // The constructor applies the marker rule too, and with exact case.
  EXPECT_TRUE(LVVTLSlot(SlotKindStorage, "<empty>", "Slot_9").IsEmpty());
  EXPECT_FALSE(LVVTLSlot(SlotKindStorage, "<EMPTY>", "Slot_9").IsEmpty());
  // Bodies without slots, broken ones included, give an empty list and not a null one, so the
  // result can be used without a null check.
  for (const char* body : {"", "<nothing/>", "<response><slot>", "<response></response>"}) {
    EXPECT_TRUE(ParseVTLSlotList(body)->empty()) << body;
  }
}

TEST(TapeLibraryRecords, KindsConvertFromWordsAndNumbersToTheirTexts) {
  EXPECT_STREQ(SlotKindText(SlotKindNone), "Unknown");
  EXPECT_STREQ(SlotKindText(SlotKindTransport), "Transport");
  EXPECT_STREQ(SlotKindText(SlotKindStorage), "Storage");
  EXPECT_STREQ(SlotKindText(SlotKindImportExport), "Import/Export");
  EXPECT_STREQ(SlotKindText(SlotKindDrive), "Drive");
  EXPECT_STREQ(SlotKindText(5), "Unknown");
  EXPECT_STREQ(SlotKindText(-1), "Unknown");
  EXPECT_EQ(SlotKindFromTapeText("impexp"), SlotKindImportExport);
  // The words are matched exactly, so one trailing space is enough to miss.
  EXPECT_EQ(SlotKindFromTapeText("drive "), SlotKindNone);
  EXPECT_EQ(SlotKindFromNumber(4), SlotKindDrive);
  EXPECT_EQ(SlotKindFromNumber(0), SlotKindNone);
  // The value is 4294967298, whose low 32 bits are 2. Narrowing it before the range check would
  // turn it into SlotKindStorage.
  EXPECT_EQ(SlotKindFromNumber(int64_t{1} << 32 | 2), SlotKindNone);
}

}  // namespace
}  // namespace lumivanex

// The receiver of the events answer, fed by hand in the chunks the control client hands over:
// what it keeps of each line form, and the messages read back in English.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/model/events/event_codes.h"
#include "console/model/events/server_event_descriptor.h"
#include "console/model/events/server_events_receiver.h"
#include "console/model/events/tests/english_texts.h"

namespace {

// GoogleTest builds a new fixture object for each test, so each one starts with an untouched
// receiver. The English texts are set once for the suite, because the expected messages are
// written out in English.
class ServerEventsReceiverTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { UseEnglishTexts(); }

  // Each string becomes one OnData call, so the way a test splits its list is the way the bytes
  // arrive. The length is passed along, and the receiver needs no closing zero.
  void Feed(const std::vector<std::string>& chunks) {
    for (const std::string& chunk : chunks) {
      receiver_.OnData(reinterpret_cast<const std::uint8_t*>(chunk.data()), chunk.size());
    }
  }
  // A refused index fails the test but does not stop it, and a default descriptor comes back.
  // Tests therefore assert the event count before they read events.
  ServerEventDescriptor Event(uint32_t index) {
    ServerEventDescriptor event;
    EXPECT_TRUE(receiver_.GetEvent(index, event)) << index;
    return event;
  }

  ServerEventsReceiver receiver_;
};

TEST_F(ServerEventsReceiverTest, AnEventLineAndTheEmptyLineGiveOneEventAndCompletion) {
  Feed({"UID=7;code=257;sev=1;time=2016-8-8_18:15:8;msg=\n"});
  // The first newline only ends the event line. It takes a second one, an empty line, to complete
  // the answer.
  EXPECT_FALSE(receiver_.IsComplete());
  Feed({"\n"});
  EXPECT_TRUE(receiver_.IsComplete());
  ASSERT_EQ(receiver_.GetEventCount(), 1);
  const ServerEventDescriptor event = Event(0);
  EXPECT_EQ(event.GetUID(), 7u);
  EXPECT_EQ(event.GetCode(), 257u);
  EXPECT_EQ(event.GetSeverity(), 1);
  // The time is turned from year-month-day to day.month.year, and month, minutes and seconds are
  // padded while the day is not: "2016-8-8_18:15:8" gives "8.08.2016 18:15:08".
  EXPECT_EQ(event.GetTime(), "8.08.2016 18:15:08");
  EXPECT_EQ(event.GetMessage(), GetLocalizationManager().GetText("IDS_EVENT_SERVICE_STARTED"));
  EXPECT_EQ(event.GetMessage(), "The service has started");

  // A copy with a known UID goes in as the output argument, to show that a refused index leaves
  // the caller's descriptor as it was.
  ServerEventDescriptor untouched = event;
  EXPECT_FALSE(receiver_.GetEvent(1, untouched)) << "the index equal to the count";
  EXPECT_EQ(untouched.GetUID(), 7u);
}

TEST_F(ServerEventsReceiverTest, ParametersAreCutFromTheLeftTheLastTakingTheRest) {
  // One row holds an event code, the text after "msg=" and the message expected. A message with n
  // parameters is cut at the first n-1 semicolons: code 1816 has four, so "a;b;c;d;e" gives "a",
  // "b", "c" and "d;e".
  struct Case {
    uint32_t code;
    const char* parameters;
    const char* message;
  };
  const Case cases[] = {
      // Two parameters: "Device %s added to target %s".
      {259, "a;b;c", "Device a added to target b;c"},
      {259, "abc", "Device %s added to target %s"},
      {259, "", "Device %s added to target %s"},
      // One parameter takes the whole text, ';' and all.
      {261, "x;y", "Device x;y removed"},
      // Three and four parameters: missing pieces are empty, extra ones stay in the last.
      {779, "dev;node", "Device dev lost every connection to partner node on channels "},
      {1816, "a;b;c;d;e", "Snapshot a of b on c was not deleted: d;e"},
      // No parameters: the text after "msg=" is not used, even when it holds placeholders.
      {257, "%s%n%x", "The service has started"},
      // The service's system error shows its own text: a refused login is said as that.
      {256, "control login refused from 127.0.0.1", "control login refused from 127.0.0.1"},
      {256, "", "The service reported a system error"},
      // A parameter holding a placeholder is shown as it stands.
      {261, "%s%n", "Device %s%n removed"},
      {1030, "whatever", "Unknown event 1030"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ServerEventsReceiver::EventMessage(c.code, c.parameters), c.message) << c.code << " " << c.parameters;
  }
  // The same cut as in the table, now through a whole line: semicolons after "msg=" belong to the
  // message and open no new field, and the carriage return does not end up in the last parameter.
  Feed({"UID=9;code=259;sev=2;time=2016-12-31_23:59:59;msg=a;b;c\r\n"});
  ASSERT_EQ(receiver_.GetEventCount(), 1);
  EXPECT_EQ(Event(0).GetMessage(), "Device a added to target b;c");
  EXPECT_EQ(Event(0).GetTime(), "31.12.2016 23:59:59");
}

TEST_F(ServerEventsReceiverTest, AnIntervalLineSetsThePeriodAndShorterOnesChangeNothing) {
  Feed({"IntervalBegin=2016-8-8_0:0:0;IntervalEnd=2016-8-8_23:59:59\n"});
  // The period is kept in the wire's order with its parts padded to two digits, unlike an event's
  // time, which is turned round for display.
  EXPECT_EQ(receiver_.GetIntervalBegin(), "2016-08-08_00:00:00");
  EXPECT_EQ(receiver_.GetIntervalEnd(), "2016-08-08_23:59:59");
  // Each of these lines lacks something: seconds in the interval's end, a clock time and message,
  // a numeric UID, or any known form. The interval line has a valid beginning, yet the old
  // beginning stays, so such a line is taken whole or not at all.
  Feed({"IntervalBegin=2017-1-1_0:0:0;IntervalEnd=2017-1-1_23:59\n",
        "UID=1;code=257;sev=1;time=2016-8-8\n", "UID=x;code=257\n", "garbage\n"});
  EXPECT_EQ(receiver_.GetIntervalBegin(), "2016-08-08_00:00:00");
  EXPECT_EQ(receiver_.GetEventCount(), 0);
  receiver_.Reset();
  EXPECT_EQ(receiver_.GetIntervalEnd(), "2016-08-08_23:59:59") << "a reset keeps the period";
}

TEST_F(ServerEventsReceiverTest, ALineSplitAcrossChunksIsStoredOnceWithoutItsCarriageReturn) {
  // The cuts fall inside the code ("26" and "1"), inside the message, and between the carriage
  // return and the newline. The last chunk also carries a complete second line, so one call can
  // finish one event and add another.
  Feed({"UID=3;code=26", "1;sev=3;time=2016-8-8_1:2:3;msg=dis", "k1\r", "\nUID=4;code=261;sev=1;time=2016-8-8_1:2:4;msg=k2\r\n"});
  ASSERT_EQ(receiver_.GetEventCount(), 2);
  EXPECT_EQ(Event(0).GetMessage(), "Device disk1 removed");
  EXPECT_EQ(Event(0).GetSeverity(), 3);
  EXPECT_EQ(Event(1).GetUID(), 4u);
}

TEST_F(ServerEventsReceiverTest, BytesAfterTheEndAreIgnoredAndControlCharactersDropped) {
  // The literal is closed after \x01 because a hexadecimal escape would otherwise take the
  // following "1" as another digit. The tab and the byte 1 vanish, leaving "disk1", and UID 2
  // arrives in the same chunk but behind the empty line.
  Feed({"UID=1;code=261;sev=1;time=2016-8-8_1:2:3;msg=d\tisk\x01" "1\n\nUID=2;code=257;sev=1;time=2016-8-8_1:2:3;msg=\n"});
  EXPECT_TRUE(receiver_.IsComplete());
  ASSERT_EQ(receiver_.GetEventCount(), 1);
  EXPECT_EQ(Event(0).GetMessage(), "Device disk1 removed");
}

TEST_F(ServerEventsReceiverTest, AResetForgetsTheEventsAndTheLineCutShort) {
  Feed({"UID=1;code=257;sev=1;time=2016-8-8_1:2:3;msg=\n\n", "UID=2;code=257;sev=1;time="});
  receiver_.Reset();
  EXPECT_FALSE(receiver_.IsComplete());
  EXPECT_EQ(receiver_.GetEventCount(), 0);
  // This line shows that the reset was complete: with the completion still set it would be ignored
  // as bytes after the end, and with the old event kept the count would be 2.
  Feed({"UID=5;code=257;sev=1;time=2016-8-8_1:2:3;msg=\n"});
  ASSERT_EQ(receiver_.GetEventCount(), 1);
  EXPECT_EQ(Event(0).GetUID(), 5u);
}

TEST_F(ServerEventsReceiverTest, AnOverlongLineIsDroppedAndNumbersOutOfRangeAreNoEvent) {
  // The message alone is as long as a line may be, so the fields before it push the line over the
  // bound whatever that bound is.
  const std::string overlong = "UID=1;code=261;sev=1;time=2016-8-8_1:2:3;msg=" +
                               std::string(ServerEventsReceiver::kMaxLineLength, 'x') + "\n";
  // 4294967296 is 2 to the power of 32, one more than a 32-bit UID can hold; it must be refused
  // and not wrap to 0. The last line shows that reading recovers at the next newline.
  Feed({overlong, "UID=4294967296;code=257;sev=1;time=2016-8-8_1:2:3;msg=\n",
        "UID=2;code=257;sev=1;time=2016-8-8_1:2:3;msg=\n"});
  ASSERT_EQ(receiver_.GetEventCount(), 1);
  EXPECT_EQ(Event(0).GetUID(), 2u);
  EXPECT_FALSE(receiver_.IsComplete()) << "the overlong line was no empty line";
}

TEST_F(ServerEventsReceiverTest, AnAnswerKeepsAtMostItsBoundOfEvents) {
  std::string lines;
  // Five events more than the bound, with UIDs counted from 1. The event at index kMaxEvents - 1
  // must then carry UID kMaxEvents, which proves that the later ones were dropped and no earlier
  // one was overwritten.
  for (std::size_t uid = 1; uid <= ServerEventsReceiver::kMaxEvents + 5; ++uid) {
    lines += "UID=" + std::to_string(uid) + ";code=257;sev=1;time=2016-8-8_1:2:3;msg=\n";
  }
  Feed({lines, "\n"});
  EXPECT_TRUE(receiver_.IsComplete());
  ASSERT_EQ(receiver_.GetEventCount(), static_cast<int32_t>(ServerEventsReceiver::kMaxEvents));
  EXPECT_EQ(Event(static_cast<uint32_t>(ServerEventsReceiver::kMaxEvents - 1)).GetUID(),
            ServerEventsReceiver::kMaxEvents);
}

// Lines of the longest length, as a hostile server could send 100,000 of them: the answer keeps
// no more than its bound of bytes, its first events, and still ends at the empty line.
TEST_F(ServerEventsReceiverTest, AnAnswerKeepsAtMostItsBoundOfBytes) {
  // The 64 characters leave room for the fields before the message. These take 53, so a line ends
  // up 11 below the longest length and is not dropped as overlong.
  const std::string message(ServerEventsReceiver::kMaxLineLength - 64, 'm');
  std::size_t lineLength = 0;
  std::size_t sent = 0;
  // The line length is 0 only for the first check. The loop stops once more than the bound plus
  // one line was sent, so at least two lines more than fit have gone in.
  for (std::size_t uid = 1; sent <= ServerEventsReceiver::kMaxEventBytes + lineLength; ++uid) {
    // Six digits each, so that every line has the same length.
    std::string digits = std::to_string(uid);
    // Holds for UIDs up to 999999; with a seventh digit the unsigned difference would wrap round.
    digits.insert(0, 6 - digits.size(), '0');
    const std::string line = "UID=" + digits + ";code=1;sev=1;time=2026-01-01_00:00:00;msg=" + message;
    lineLength = line.size();
    sent += lineLength;
    Feed({line + "\n"});
  }
  Feed({"\n"});
  EXPECT_TRUE(receiver_.IsComplete());
  // The division rounds down, because a line that fits only in part is not kept. The newline is
  // not counted.
  const std::size_t kept = ServerEventsReceiver::kMaxEventBytes / lineLength;
  ASSERT_EQ(receiver_.GetEventCount(), static_cast<int32_t>(kept));
  EXPECT_EQ(Event(static_cast<uint32_t>(kept - 1)).GetUID(), kept) << "the first events are the ones kept";
}

TEST(ServerEventsCodes, EveryCodeOccursOnceAndEveryKeyHasAnEnglishTextWithItsPlaceholders) {
  UseEnglishTexts();
  // The exact size is part of the test, so a code added to or taken from the table needs this
  // number changed too.
  ASSERT_EQ(EventCodeTable().size(), 132u);
  for (const EventCodeEntry& entry : EventCodeTable()) {
    // Comparing addresses, not contents, is what finds duplicates: if two entries shared a code,
    // the lookup could return only one of them and the other would fail here.
    EXPECT_EQ(FindEventCode(entry.code), &entry) << entry.code;
    const std::string text = GetLocalizationManager().GetText(entry.messageKey);
    EXPECT_EQ(text.find(" * "), std::string::npos) << entry.messageKey;
    std::size_t placeholders = 0;
    // Each percent sign must start a "%s". One at the very end of a text fails as well, since a
    // single character is then compared with two.
    for (std::size_t at = text.find('%'); at != std::string::npos; at = text.find('%', at + 1)) {
      EXPECT_EQ(text.compare(at, 2, "%s"), 0) << entry.messageKey << ": " << text;
      ++placeholders;
    }
    EXPECT_EQ(placeholders, entry.parameterCount) << entry.messageKey << ": " << text;
  }
  // The code that the parameter test above uses for its "Unknown event 1030" message, so it has to
  // stay out of the table.
  EXPECT_EQ(FindEventCode(1030), nullptr);
  EXPECT_EQ(GetLocalizationManager().GetText(kUnknownEventKey), "Unknown event");
}

}  // namespace

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "foundation/xml/document.h"
#include "foundation/xml/tests/xml_test_support.h"

namespace xml {
namespace {

// Handles on one document are copied, dropped, read and changed on several threads at once, as
// worker and user-interface threads do with replies and configuration documents.
TEST(XmlThreads, HandlesOnOneDocumentAreSafeAcrossThreads) {
  XmlDocument doc = testing::Parsed("<r><d>1</d><d>2</d></r>");
  XmlElement root = doc.GetRoot();
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([root, t, &mismatches]() mutable {
      XmlElement mine = root.AppendChild("t" + std::to_string(t));
      for (int i = 0; i < 300; ++i) {
        XmlElement copy = root;
        XmlElement item = mine.AppendChild("i");
        item.SetText(std::to_string(i));
        if (copy.GetChild("d").GetText() != "1") ++mismatches;
        if (item.GetText() != std::to_string(i)) ++mismatches;
        if (i % 2 == 0) item.RemoveFromParent();
        copy.GetChildren("d").GetCount();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(mismatches.load(), 0);
  for (int t = 0; t < 4; ++t) {
    EXPECT_EQ(root.GetChildren("t" + std::to_string(t) + "/i").GetCount(), 150);
  }
}

}  // namespace
}  // namespace xml

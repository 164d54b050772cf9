/*
 * Checks the lists that queries and GetChildNodes return: which items are usable, and that a list
 * reflects the document as it is now and not as it was when the list was made.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/xml/document.h"
#include "foundation/xml/tests/xml_test_support.h"

namespace xml {
namespace {

using testing::Parsed;

// Comments and texts take up an index, so the count is 4, but their items are invalid, as are
// those at -1 and at 4. Loops must therefore test each item before using it.
TEST(XmlNodeList, ItemsThatAreNoElementsAreInvalid) {
  XmlDocument doc = Parsed("<r><!--note--><a/>text<b/></r>");
  XmlNodeList nodes = doc.GetRoot().GetChildNodes();
  ASSERT_EQ(nodes.GetCount(), 4);
  EXPECT_FALSE(nodes.GetItem(0).IsValid()) << "comment";
  EXPECT_FALSE(nodes.GetItem(2).IsValid()) << "text";
  EXPECT_FALSE(nodes.GetItem(4).IsValid()) << "index equal to the count";
  EXPECT_FALSE(nodes.GetItem(-1).IsValid());

  std::string names;
  for (int i = 0; i < nodes.GetCount(); ++i) {
    XmlElement item = nodes.GetItem(i);
    if (item.IsValid()) names += item.GetName();
  }
  EXPECT_EQ(names, "ab");
}

// All three lists are made before the changes and never fetched again. After the append they count
// 3, and after the removal index 0 holds what was the second d.
TEST(XmlNodeList, ListsFollowLaterChangesOfTheDocument) {
  XmlDocument doc = Parsed("<r><d>1</d><d>2</d></r>");
  XmlElement root = doc.GetRoot();
  XmlNodeList devices = root.GetChildren("d");
  XmlNodeList children = root.GetChildNodes();
  XmlNodeList everywhere = doc.GetChildren("//d");
  ASSERT_EQ(devices.GetCount(), 2);

  root.AppendChild("d").SetText("3");
  EXPECT_EQ(devices.GetCount(), 3);
  EXPECT_EQ(devices.GetItem(2).GetText(), "3");
  EXPECT_EQ(children.GetCount(), 3);
  EXPECT_EQ(everywhere.GetCount(), 3);

  devices.GetItem(0).RemoveFromParent();
  EXPECT_EQ(devices.GetCount(), 2);
  EXPECT_EQ(devices.GetItem(0).GetText(), "2");

  root.RemoveChildren();
  EXPECT_TRUE(devices.IsEmpty());
  EXPECT_TRUE(children.IsEmpty());
}

// Each removal moves the next element to index 0, so taking the first until the list is empty
// removes all three. An index that counted up would skip elements.
TEST(XmlNodeList, RemovingWhileIteratingByIndexSeesTheShrinkingList) {
  XmlDocument doc = Parsed("<r><d/><d/><d/></r>");
  XmlNodeList devices = doc.GetRoot().GetChildren("d");
  int removed = 0;
  while (!devices.IsEmpty()) {
    devices.GetItem(0).RemoveFromParent();
    ++removed;
  }
  EXPECT_EQ(removed, 3);
  EXPECT_EQ(doc.GetRoot().GetXml(), "<r/>");
}

}  // namespace
}  // namespace xml

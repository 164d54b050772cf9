// The file-browser nodes: their kinds, fields, paths and what they load.
#include <gtest/gtest.h>

#include <string>

#include "console/dialogs/file_browser/fb_file_system.h"
#include "foundation/xml/document.h"
#include "foundation/xml/element.h"

namespace {

// The caller owns the document, so it outlives the returned element. The tests reuse one document
// for several texts, and therefore finish loading from an element before the next call recreates
// it.
xml::XmlElement Element(xml::XmlDocument& document, const std::string& text) {
  document.Create();
  EXPECT_TRUE(document.LoadXml(text));
  return document.GetRoot();
}

// The kind numbers and field ids are written out as literals, so a changed constant fails here
// instead of changing both sides of the comparison.
TEST(ImageBrowserFileBrowserModel, KindsDeclareTheirFields) {
  struct Case {
    SharedPtr<FBFileSystem> node;
    int kind;
    std::vector<std::string> fields;
  } cases[] = {
      {SharedPtr<FBFileSystem>(new FBComputer), 1000, {"FB_FIELD_SHARE_FOLDER"}},
      {SharedPtr<FBFileSystem>(new FBShareFolder), 5000, {"FB_FIELD_SHARE_FOLDER"}},
      {SharedPtr<FBFileSystem>(new FBFolder), 2000, {"FB_FIELD_FILE_NAME", "FB_FIELD_FILE_DATE_MODIFIED"}},
      {SharedPtr<FBFileSystem>(new FBFile("a.img")), 3000, {"FB_FIELD_FILE_NAME", "FB_FIELD_FILE_DATE_MODIFIED"}},
      {SharedPtr<FBFileSystem>(new FBDisk("C", 5)), 400, {}},
      {SharedPtr<FBFileSystem>(new FBImageDir("images", true, 5, "x")), 100, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(c.node->GetKind(), c.kind);
    std::vector<std::string> ids;
    for (const auto& field : *c.node->GetFields()) ids.push_back(field->GetId());
    // Comparing whole vectors checks the order of the columns as well as their presence.
    EXPECT_EQ(ids, c.fields);
    // Both temporaries live until the comparison is done, so an array built anew for each call
    // would show up as two different addresses.
    EXPECT_EQ(c.node->GetFields().Get(), c.node->GetFields().Get()) << "the same array";
  }
  FBFile file("a.img");
  EXPECT_EQ(file.GetFieldValue(kFieldFileName), "a.img");
  EXPECT_EQ(file.GetFieldValue(kFieldDateModified), "15.06.2012 15:45");
  EXPECT_EQ(file.GetFieldValue("other"), "");
  FBComputer computer;
  // FBComputer does not override GetFieldValue, so the base answers with empty text even for the
  // name field.
  EXPECT_EQ(computer.GetFieldValue(kFieldFileName), "") << "a computer answers no field";
  FBShareFolder share;
  EXPECT_EQ(share.GetFieldValue(kFieldShareFolder), "");
  EXPECT_EQ(share.GetProperty("anything"), "");
}

TEST(ImageBrowserFileBrowserModel, FullPathsGoThroughTheParents) {
  // The raw pointer is kept beside the owning one because Load and SetParent are not part of
  // IFBFileSystem. The nodes used as parents live on the heap, since SetParent takes a shared
  // pointer; the file at the end of the chain can be a local.
  auto* computer = new FBComputer;
  SharedPtr<IFBFileSystem> computerNode(computer);
  xml::XmlDocument document;
  computer->Load(Element(document, "<host><name>storage-a</name></host>"));
  auto* share = new FBShareFolder;
  SharedPtr<IFBFileSystem> shareNode(share);
  share->Load(Element(document, "<share><name>pool</name></share>"));
  share->SetParent(computerNode);
  FBFile file("a.img");
  file.SetParent(shareNode);
  EXPECT_EQ(file.GetFullPath(), "storage-a/pool/a.img");
  EXPECT_EQ(computer->GetFullPath(), "storage-a");
  // With neither parent nor name the path is the empty name itself, without a "/".
  EXPECT_EQ(FBFolder().GetFullPath(), "") << "an unnamed node without parent";

  FBFolder folder;
  folder.Load(Element(document, "<dir><other>x</other></dir>"));
  EXPECT_EQ(folder.GetName(), "") << "no name child leaves it unnamed";
  FBFile loaded("kept");
  // FBFile inherits the base Load, so the "name" child that would rename a folder is ignored and
  // the constructor's name stays.
  loaded.Load(Element(document, "<file><name>other</name></file>"));
  EXPECT_EQ(loaded.GetName(), "kept") << "a file reads nothing";
}

}  // namespace

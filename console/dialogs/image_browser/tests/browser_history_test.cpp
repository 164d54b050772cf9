// The histories behind Back: each folder and node recorded once, with where it was first
// opened from.
#include <gtest/gtest.h>

#include <string>

#include "console/dialogs/image_browser/browser_history.h"

namespace {

SharedPtr<ItemInfo> Folder(const std::string& path) {
  SharedPtr<ItemInfo> entry(new ItemInfo);
  entry->path = path;
  return entry;
}

TEST(ImageBrowserHistory, BackRetracesTheFoldersOpenedFromTheList) {
  BrowserHistory history;
  const auto root = Folder("images\\");
  const auto a = Folder("images\\A\\");
  const auto b = Folder("images\\A\\B\\");
  history.FolderOpened(root);
  EXPECT_FALSE(history.CanGoBack()) << "one pair only";
  history.FolderOpened(a);
  history.FolderOpened(b);
  history.FolderOpened(Folder("IMAGES\\A\\B\\"));  // the same folder in other case
  EXPECT_EQ(history.folder_pairs(), 3u);
  EXPECT_TRUE(history.CanGoBack());
  EXPECT_EQ(history.TakeFolderBack(b->path).Get(), a.Get());
  history.FolderOpened(a);
  EXPECT_EQ(history.TakeFolderBack(a->path).Get(), root.Get());
  history.FolderOpened(root);
  EXPECT_FALSE(history.CanGoBack());
  EXPECT_EQ(history.TakeFolderBack(root->path).Get(), nullptr);
  EXPECT_EQ(history.TakeFolderBack("nowhere\\").Get(), nullptr);

  // Reopened from elsewhere, a folder keeps the place it was first opened from.
  BrowserHistory again;
  again.FolderOpened(root);
  again.FolderOpened(a);
  again.FolderOpened(b);
  again.FolderOpened(root);
  again.FolderOpened(a);
  EXPECT_EQ(again.TakeFolderBack(a->path).Get(), root.Get());
}

TEST(ImageBrowserHistory, BackRetracesTheTreeNodes) {
  BrowserHistory history;
  history.NodeOpened(11, 0);
  history.NodeOpened(12, 11);
  history.NodeOpened(13, 12);
  EXPECT_TRUE(history.CanGoBack());
  EXPECT_EQ(history.TakeNodeBack(13), 12u);
  EXPECT_EQ(history.TakeNodeBack(12), 11u);
  EXPECT_EQ(history.TakeNodeBack(11), 0u);
  EXPECT_FALSE(history.CanGoBack());
  history.NodeOpened(12, 11);
  history.ForgetNode(11);
  EXPECT_EQ(history.TakeNodeBack(12), 0u) << "a deleted node is no place to go back to";
}

}  // namespace

// What a device owns, in the spellings a Windows client may give: case, trailing dots and
// spaces; what is merely alike is not owned.
#include "mirror_plugin/browser/owned_files.h"

#include <gtest/gtest.h>

namespace duplane {
namespace {

TEST(OwnedFilesTest, SnapshotFoldersAndUsedFilesAreOwnedInAnySpelling) {
  const std::string root = "/data/volumes/C/images";
  struct Case {
    const char* target;
    bool in_snapshots;  // IsInSnapshotFolder
    bool owned;         // NamesOwnedFile of the image disk.img
  } const cases[] = {
      {"/data/volumes/C/images/.disk.img.snapshots/list", true, true},
      {"/data/volumes/C/images/.DISK.IMG.SNAPSHOTS/LIST", true, true},
      {"/data/volumes/C/images/.disk.img.snapshots./list. .", true, true},
      {"/data/volumes/C/images/.disk.img.snapshots", true, true},
      {"/data/volumes/C/images/sub/.other.img.snapshots/3.cow", true, false},
      {"/data/volumes/C/images/disk.img", false, true},
      {"/data/volumes/C/images/Disk.Img..", false, true},
      {"/data/volumes/C/images", false, true},  // holds it
      {"/data/volumes/C/images/disk.img2", false, false},
      {"/data/volumes/C/images/.snapshots", false, false},
      {"/data/volumes/C/images/disk.img.snapshots", false, false},
      {"/data/volumes/C/images/other.img", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsInSnapshotFolder(c.target, root), c.in_snapshots) << c.target;
    EXPECT_EQ(NamesOwnedFile(c.target, root + "/disk.img"), c.owned) << c.target;
  }
  // A root that is itself called like a snapshot folder does not make all below it one.
  EXPECT_FALSE(IsInSnapshotFolder("/x/.a.snapshots/b.img", "/x/.a.snapshots"));
  EXPECT_EQ(FoldedPath("/A./b ./C"), "/a/b/c");
}

}  // namespace
}  // namespace duplane

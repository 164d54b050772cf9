// The file browser as a script drives it, late-bound, against the storage service on loopback:
// the image folder C:\images is <data>/volumes/C/images, browsed through the mirror plug-in's
// one browser that the service forwards "control FileBrowser" to.
#include <sys/statvfs.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "automation/core/server/tests/script_checks.h"

namespace lumivanex::testing {
namespace {

namespace fs = std::filesystem;
using com::Variant;
using com::testing::LateBoundCaller;

class FileBrowserScriptTest : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    EnableLog(1);
    server_ = ConnectedServiceServer();
    browser_ = com::Ptr<IDispatch>(Property(server_.get(), "FileBrowser")->pdispVal);
    images_ = fs::path(data_.path()) / "volumes" / "C" / "images";
  }
  void TearDown() override {
    browser_.Reset();
    server_.Reset();
    ScriptTest::TearDown();
  }
  void WriteFile(const fs::path& path, size_t bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << std::string(bytes, 'x');
  }
  // The collection a listing method hands out.
  com::Ptr<IDispatch> Listing(const char* method, std::vector<Variant> args = {}) {
    LateBoundCaller browser(browser_.get());
    Variant result;
    EXPECT_EQ(browser.Method(method, args, &result), S_OK) << method << ": " << browser.failure().description;
    return result->vt == VT_DISPATCH ? com::Ptr<IDispatch>(result->pdispVal) : com::Ptr<IDispatch>();
  }
  // "name" or "name/" for a folder, of each element, in order.
  static std::vector<std::string> Entries(IDispatch* collection) {
    std::vector<std::string> entries;
    LateBoundCaller(collection).ForEach([&](const VARIANT& element) {
      const bool folder = Property(element.pdispVal, "IsFolder")->boolVal == VARIANT_TRUE;
      entries.push_back(TextProperty(element.pdispVal, "Name") + (folder ? "/" : ""));
    });
    return entries;
  }
  std::optional<bool> Exists(const std::string& path) {
    LateBoundCaller browser(browser_.get());
    Variant exists;
    if (browser.Method("CheckExists", {Variant::Text(path)}, &exists) != S_OK) return std::nullopt;
    return exists->boolVal == VARIANT_TRUE;
  }

  com::Ptr<IDispatch> server_;
  com::Ptr<IDispatch> browser_;
  fs::path images_;
};

TEST_F(FileBrowserScriptTest, ImageFoldersAndListingsComeFromTheServersDisk) {
  com::Ptr<IDispatch> folders = Listing("GetImageDirs");
  ASSERT_TRUE(folders.get());
  EXPECT_NE(SentAt("control FileBrowser -ImageDirs:\"\"\r\n"), std::string::npos) << LogText();
  Variant first;
  ASSERT_EQ(LateBoundCaller(folders.get()).Default({Variant::Int32(0)}, &first), S_OK);
  EXPECT_EQ(TextProperty(first->pdispVal, "Name"), "images");
  EXPECT_EQ(Property(first->pdispVal, "TotalSize")->ullVal, 0u);
  struct statvfs volume {};
  ASSERT_EQ(statvfs(images_.c_str(), &volume), 0);
  const uint64_t free_now = uint64_t{volume.f_bfree} * volume.f_frsize;
  const uint64_t shown = Property(first->pdispVal, "FreeSize")->ullVal;
  // Other work on the machine changes the free space between the two readings.
  EXPECT_NEAR(static_cast<double>(shown), static_cast<double>(free_now), 512.0 * 1024 * 1024);

  WriteFile(images_ / "b.img", 5000);
  WriteFile(images_ / "a.img", 3 * 1024 * 1024);
  fs::create_directories(images_ / "zeta");
  fs::create_directories(images_ / "alpha");
  com::Ptr<IDispatch> files = Listing("GetListDir", {Variant::Text("C:\\images")});
  ASSERT_TRUE(files.get());
  EXPECT_EQ(Entries(files.get()), (std::vector<std::string>{"alpha/", "zeta/", "a.img", "b.img"}));
  Variant folder;
  Variant image;
  ASSERT_EQ(LateBoundCaller(files.get()).Default({Variant::Int32(0)}, &folder), S_OK);
  ASSERT_EQ(LateBoundCaller(files.get()).Default({Variant::Int32(2)}, &image), S_OK);
  EXPECT_EQ(Property(folder->pdispVal, "IsFolder")->boolVal, VARIANT_TRUE);
  EXPECT_EQ(Property(folder->pdispVal, "Size")->llVal, 0);
  EXPECT_EQ(Property(image->pdispVal, "Size")->llVal, 3 * 1024 * 1024);
  EXPECT_EQ(TextProperty(image->pdispVal, "Path"), "");
  EXPECT_EQ(TextProperty(image->pdispVal, "Date").size(), std::string("12/17/2026 22:50").size());

  // The same collection for the second listing, with the second content; an element taken
  // before keeps its own record.
  com::Ptr<IDispatch> again = Listing("GetListDir", {Variant::Text("C:\\images\\alpha")});
  EXPECT_EQ(again.get(), files.get());
  EXPECT_EQ(Entries(files.get()), std::vector<std::string>{});
  EXPECT_EQ(TextProperty(image->pdispVal, "Name"), "a.img");
  WriteFile(images_ / "alpha" / "inner.img", 10);
  Listing("GetListDir", {Variant::Text("images\\alpha")});
  EXPECT_EQ(Entries(files.get()), std::vector<std::string>{"inner.img"});

  // No disk was ever listed: the disk list is empty, and a later image-folder listing leaves
  // the file collection as it was.
  com::Ptr<IDispatch> disks = Listing("GetDiskList", {Variant::Text("C:\\images")});
  EXPECT_EQ(Property(disks.get(), "Count")->lVal, 0);
  Listing("GetImageDirs");
  EXPECT_EQ(Entries(files.get()), std::vector<std::string>{"inner.img"});
}

TEST_F(FileBrowserScriptTest, FoldersAreMadeAndDeletedOnlyInsideTheImageFolders) {
  LateBoundCaller browser(browser_.get());
  ASSERT_EQ(browser.Method("CreateDir", {Variant::Text("C:\\images\\made")}), S_OK) << browser.failure().description;
  EXPECT_TRUE(fs::is_directory(images_ / "made"));
  WriteFile(images_ / "made" / "x.img", 10);
  EXPECT_EQ(Exists("C:\\images\\made\\x.img"), true);
  EXPECT_EQ(Exists("C:\\images\\made\\missing.img"), false);
  EXPECT_EQ(Exists("C:\\images\\nowhere\\missing.img"), false);
  EXPECT_EQ(Exists("C:\\outside.img"), false);
  ASSERT_EQ(browser.Method("Delete", {Variant::Text("C:\\images\\made\\x.img")}), S_OK);
  EXPECT_FALSE(fs::exists(images_ / "made" / "x.img"));
  ASSERT_EQ(browser.Method("Delete", {Variant::Text("C:\\images\\made")}), S_OK);
  EXPECT_FALSE(fs::exists(images_ / "made"));

  // A folder with a dot in its name holds files without extension like any other.
  fs::create_directories(images_ / "my.folder");
  WriteFile(images_ / "my.folder" / "Storage1", 10);
  EXPECT_EQ(Exists("C:\\images\\my.folder\\Storage1"), true);
  EXPECT_EQ(Exists("C:\\images\\my.folder\\Storage2"), false);
  Variant exists;
  ExpectFailure(browser, browser.Method("CheckExists", {Variant::Text("C:\\images\\notes.txt")}, &exists), kError,
                "Error: \n200 Failed: file has invalid extension. Allowed extensions are: 'img,lvdsk'. ");

  // Nothing outside the image folders changes, whichever way a path tries to get there.
  const fs::path volume = fs::path(data_.path()) / "volumes" / "C";
  WriteFile(volume / "keep.img", 10);
  for (const char* outside : {"C:\\keep.img", "C:\\images\\..\\keep.img", "images\\..\\keep.img", "D:\\keep.img",
                              "\\\\server\\share\\keep.img", "/etc/passwd", "C:\\images\\..", "C:\\imagesX\\a.img"}) {
    EXPECT_EQ(browser.Method("Delete", {Variant::Text(outside)}), DISP_E_EXCEPTION) << outside;
    EXPECT_EQ(browser.failure().scode, kError) << outside;
    EXPECT_EQ(browser.Method("CreateDir", {Variant::Text(std::string(outside) + "\\made")}), DISP_E_EXCEPTION) << outside;
    Variant listed;
    EXPECT_EQ(browser.Method("GetListDir", {Variant::Text(outside)}, &listed), DISP_E_EXCEPTION) << outside;
  }
  EXPECT_TRUE(fs::exists(volume / "keep.img"));
  EXPECT_TRUE(fs::is_directory(images_));
  EXPECT_FALSE(fs::exists(volume / "made"));
  EXPECT_FALSE(fs::exists(volume / "images" / "made"));
  ExpectFailure(browser, browser.Method("Delete", {Variant::Text("C:\\keep.img")}), kError,
                "Error: \n200 Delete=Failed: operation cannot be completed.. ");
}

TEST_F(FileBrowserScriptTest, DiskFiguresAreThoseOfTheFileSystemUnderThePath) {
  struct statvfs volume {};
  ASSERT_EQ(statvfs(images_.c_str(), &volume), 0);
  LateBoundCaller browser(browser_.get());
  Variant size;
  ASSERT_EQ(browser.Method("GetDiskSize", {Variant::Text("C:\\images")}, &size), S_OK) << browser.failure().description;
  EXPECT_EQ(size->vt, VT_I8);
  EXPECT_EQ(static_cast<uint64_t>(size->llVal), uint64_t{volume.f_blocks} * volume.f_frsize);
  EXPECT_NE(SentAt("control FileBrowser -GetDiskSize:\"C:\\images\"\r\n"), std::string::npos) << LogText();
  Variant free_bytes;
  ASSERT_EQ(browser.Method("GetDiskFreeSpace", {Variant::Text("C:\\images\\missing.img")}, &free_bytes), S_OK);
  EXPECT_NEAR(static_cast<double>(free_bytes->llVal), static_cast<double>(uint64_t{volume.f_bavail} * volume.f_frsize),
              512.0 * 1024 * 1024);
  ExpectFailure(browser, browser.Method("GetDiskFreeSpace", {Variant::Text("C:\\elsewhere")}, &free_bytes), kError,
                "Error: \n200 Failed: invalid path provided. ");
}

// Names on disk that a listing cannot carry as they are: not UTF-8, with a line break, a
// double quote or "Failed" (which the reply's own failure check took for a failed listing).
TEST_F(FileBrowserScriptTest, OddNamesOnDiskAreListedInTheirPlaces) {
  for (const char* name : {"bad\xFF.img", "cr\rlf\n.img", "quo\"te.img", "Failed.img", "eq=ual.img"}) {
    WriteFile(images_ / "odd" / name, 2048);
  }
  com::Ptr<IDispatch> files = Listing("GetListDir", {Variant::Text("C:\\images\\odd")});
  ASSERT_TRUE(files.get());
  EXPECT_EQ(Entries(files.get()), (std::vector<std::string>{"bad\xEF\xBF\xBD.img", "cr\xEF\xBF\xBDlf\xEF\xBF\xBD.img", "eq=ual.img",
                                                            "Failed.img", "quo\xEF\xBF\xBDte.img"}));
  LateBoundCaller(files.get()).ForEach([&](const VARIANT& element) {
    EXPECT_EQ(Property(element.pdispVal, "Size")->llVal, 2048) << TextProperty(element.pdispVal, "Name");
  });
}

// A name on disk with a backslash in it reads, joined to its folder, as a path to another file:
// deleting the listed "sub\\chosen.img" of C:\\images deleted C:\\images\\sub\\chosen.img and kept
// the listed one. Such a name is listed with U+FFFD in the backslash's place, and so names
// nothing that a request could reach.
TEST_F(FileBrowserScriptTest, ANameWithABackslashNamesNoOtherFile) {
  WriteFile(images_ / "sub" / "chosen.img", 10);
  WriteFile(images_ / "sub\\chosen.img", 10);
  fs::create_directories(images_ / "sub\\inner");
  com::Ptr<IDispatch> files = Listing("GetListDir", {Variant::Text("C:\\images")});
  ASSERT_TRUE(files.get());
  EXPECT_EQ(Entries(files.get()), (std::vector<std::string>{"sub/", "sub\xEF\xBF\xBDinner/", "sub\xEF\xBF\xBD" "chosen.img"}));
  LateBoundCaller browser(browser_.get());
  LateBoundCaller(files.get()).ForEach([&](const VARIANT& element) {
    const std::string name = TextProperty(element.pdispVal, "Name");
    if (name != "sub") browser.Method("Delete", {Variant::Text("C:\\images\\" + name)});
  });
  EXPECT_TRUE(fs::exists(images_ / "sub" / "chosen.img"));
  EXPECT_EQ(Property(Listing("GetListDir", {Variant::Text("C:\\images\\sub")}).get(), "Count")->lVal, 1);
}

// Values the line cannot carry are refused before anything goes out; the browser goes on
// working afterwards.
TEST_F(FileBrowserScriptTest, PathsThatWouldChangeTheLineAreRefusedUnsent) {
  LateBoundCaller browser(browser_.get());
  const int sent = SentCount("control FileBrowser");
  const std::u16string nul = std::u16string(u"C:\\images\\a") + u'\0' + u"b";
  struct Case {
    Variant path;
    const char* reason;
  };
  const Case cases[] = {
      {Variant::Text("C:\\images\\a\"b"), "holds a double quote"},
      {Variant::Text("C:\\images\\a\rb"), "holds a line break (CR or LF)"},
      {Variant::Text("C:\\images\\a\nb"), "holds a line break (CR or LF)"},
      {Variant::Text(std::u16string_view(nul)), "holds a NUL character"},
  };
  for (const Case& c : cases) {
    for (const char* method : {"CreateDir", "Delete", "GetListDir", "CheckExists", "GetDiskSize"}) {
      Variant result;
      EXPECT_EQ(browser.Method(method, {c.path}, &result), DISP_E_EXCEPTION) << method;
      EXPECT_EQ(browser.failure().scode, kBadParameters) << method;
      EXPECT_EQ(browser.failure().description,
                std::string("Bad parameters\nthe value of the parameter 'dirname' ").append(c.reason))
          << method;
    }
  }
  EXPECT_EQ(SentCount("control FileBrowser"), sent);
  EXPECT_FALSE(fs::exists(images_ / "a"));
  WriteFile(images_ / "a.img", 1);
  EXPECT_EQ(Exists("C:\\images\\a.img"), true);
}

// A listing longer than the reply the library reads fails as a whole; cut, it looked complete
// with its last entries missing.
TEST_F(FileBrowserScriptTest, AListingTooLongToReadIsRefusedNotCut) {
  // About 250 bytes an entry: 4000 of them are more than the 700 KiB the library reads.
  const std::string longName(200, 'n');
  for (int i = 0; i < 4000; ++i) std::ofstream(images_ / (longName + std::to_string(i) + ".img"));
  std::ofstream(images_ / "f7.img");
  LateBoundCaller browser(browser_.get());
  Variant files;
  ExpectFailure(browser, browser.Method("GetListDir", {Variant::Text("C:\\images")}, &files), kError,
                "Error: \n103 the reply is longer than the 716799 bytes the client reads and is not read. ");
  // The connection stays in step: the next reply is the next command's.
  EXPECT_EQ(Exists("C:\\images\\f7.img"), true);
  fs::create_directories(images_ / "few");
  EXPECT_EQ(Property(Listing("GetListDir", {Variant::Text("C:\\images\\few")}).get(), "Count")->lVal, 0);
}

// A service gone in the middle: "Connection lost", and a new login after its restart browses
// again.
TEST_F(FileBrowserScriptTest, AStoppedServiceIsAConnectionLostAndARestartedOneAnswers) {
  WriteFile(images_ / "a.img", 1);
  StopService();
  LateBoundCaller browser(browser_.get());
  Variant result;
  ExpectFailure(browser, browser.Method("GetListDir", {Variant::Text("C:\\images")}, &result), kError,
                "Error: \nConnection lost");
  ExpectFailure(browser, browser.Method("CheckExists", {Variant::Text("C:\\images\\a.img")}, &result), kError,
                "Error: \nConnection lost");
  StartService();
  com::Ptr<IDispatch> server = ConnectedServiceServer();
  browser_ = com::Ptr<IDispatch>(Property(server.get(), "FileBrowser")->pdispVal);
  EXPECT_EQ(Exists("C:\\images\\a.img"), true);
}

// A browser made through its class identifier has no server: every member that sends says so.
TEST_F(FileBrowserScriptTest, ABrowserMadeDirectlyReachesNoServer) {
  com::Ptr<IDispatch> made;
  ASSERT_EQ(CoCreateInstance(CLSID_FileBrowser, nullptr, CLSCTX_ALL, IID_IDispatch, made.OutVoid()), S_OK);
  LateBoundCaller browser(made.get());
  Variant result;
  ExpectFailure(browser, browser.Method("GetImageDirs", {}, &result), kError, "Error: \nConnection lost");
  ExpectFailure(browser, browser.Method("CheckExists", {Variant::Text("C:\\images\\demo.img")}, &result), kError,
                "Error: \nConnection lost");
  for (const CLSID* element : {&CLSID_FileData, &CLSID_DiskInfo, &CLSID_ImageDirInfo}) {
    com::Ptr<IDispatch> empty;
    ASSERT_EQ(CoCreateInstance(*element, nullptr, CLSCTX_ALL, IID_IDispatch, empty.OutVoid()), S_OK);
    EXPECT_EQ(TextProperty(empty.get(), "Name"), "");
    EXPECT_EQ(Property(empty.get(), element == &CLSID_FileData ? "Size" : "FreeSize")->llVal, 0);
  }
}

}  // namespace
}  // namespace lumivanex::testing

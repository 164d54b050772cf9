/*
 * Checks skins from file to screen: a good skin reaches the palette, the lookups and a painted
 * window, a refused one changes nothing, and the installed one loads with every role. The palette
 * and the loaded skin belong to the whole process, so the fixture unloads before and after each
 * test. Skin files are written to a temporary folder, and most refusals are checked both in
 * ReadSkinFile, which must give a reason, and in LoadSkin, which must keep the look.
 */
#include "platform/ui/app/skin.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPalette>
#include <QWidget>

#include <sys/stat.h>

#include <fstream>
#include <string>

#include "platform/os/folders.h"
#include "platform/os/tests/temp_folder.h"
#include "platform/ui/testing/test_application.h"
#include "platform/ui/xml_resources/skin_file.h"
#include "platform/ui/xml_resources/visual_style.h"

namespace ui {
namespace {

// Window and Text have palette roles while Bars has none, so one file covers both ways a colour
// can be asked for.
constexpr const char* kGoodSkin =
    "<visualStyle><documentation><property name='DisplayName'>Test Blue</property></documentation>"
    "<colors><color name='Window' value='#204060'/><color name='Bars' value='#102030'/>"
    "<color name='Text' value='#aabbcc'/></colors></visualStyle>";

class UiSkins : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::TestApplication();
    // Comes before own_window is read, so that the colour kept there is the application's own even
    // if a skin was still loaded.
    UnloadSkin();
    own_window = QApplication::palette().color(QPalette::Window);
  }
  void TearDown() override { UnloadSkin(); }
  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = folder.path() + "/" + name;
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before its path is returned.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  QColor Window() const { return QApplication::palette().color(QPalette::Window); }

  os::testing::TempFolder folder;
  QColor own_window;
};

TEST_F(UiSkins, ASkinColoursEveryWindowAndNoSkinGivesTheOwnLookBack) {
  const std::string path = Write("Blue.cjstyles", kGoodSkin);
  const std::optional<SkinFile> read = ReadSkinFile(path);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->display_name, "Test Blue");
  ASSERT_EQ(read->colors.size(), 3u);
  // Index 2 is the third colour of the file, Text, so this also checks that the file's order is
  // kept.
  EXPECT_EQ(read->colors[2].rgb, 0xAABBCCu) << "lower-case digits read too";

  ASSERT_TRUE(LoadSkin(path));
  EXPECT_EQ(LoadedSkinPath(), path);
  EXPECT_EQ(Window(), QColor(0x20, 0x40, 0x60));
  EXPECT_EQ(QApplication::palette().color(QPalette::Text), QColor(0xAA, 0xBB, 0xCC));
  // Bars never reaches the palette, so only the record of the loaded skin can answer here.
  ASSERT_TRUE(SkinColorOf("Bars").has_value());
  EXPECT_EQ(*SkinColorOf("Bars"), (Color{0x10, 0x20, 0x30}));
  EXPECT_FALSE(SkinColorOf("Popup").has_value()) << "a role the skin leaves out";
  QWidget window;
  window.resize(120, 60);
  window.show();
  QApplication::processEvents();
  // The point is the middle of the 120 by 60 window, which has no colours or children of its own
  // and so shows the palette's Window colour.
  EXPECT_EQ(window.grab().toImage().pixelColor(60, 30), QColor(0x20, 0x40, 0x60)) << "a window wears it";

  UnloadSkin();
  EXPECT_EQ(Window(), own_window);
  EXPECT_TRUE(LoadedSkinPath().empty());
  EXPECT_FALSE(SkinColorOf("Bars").has_value());
}

TEST_F(UiSkins, ABrokenOrHostileSkinKeepsTheLookAsItWas) {
  const std::string good = Write("Blue.cjstyles", kGoodSkin);
  ASSERT_TRUE(LoadSkin(good));
  // This is #204060, while the broken skins that name a valid Window colour use #000000 or
  // #111111, so one applied by mistake would show.
  const QColor skinned = Window();
  struct Case {
    const char* what;
    std::string text;
  };
  // The padding alone is as long as the limit, so the tags around it push the file over. The XML
  // is otherwise well formed, which leaves the size as the reason for refusal.
  const std::string huge = "<visualStyle><colors><color name='Window' value='#000000'/></colors>" +
                           std::string(static_cast<size_t>(kMaxSkinFileBytes), ' ') + "</visualStyle>";
  // Each entity repeats the one before ten times: a is 10 characters, b 100, c 1,000, and f would
  // expand to 1,000,000 from a text of a few hundred.
  const std::string laughs =
      "<?xml version='1.0'?><!DOCTYPE v [<!ENTITY a 'aaaaaaaaaa'><!ENTITY b '&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;'>"
      "<!ENTITY c '&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;'><!ENTITY d '&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;'>"
      "<!ENTITY e '&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;'><!ENTITY f '&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;'>]>"
      "<visualStyle><documentation><property name='DisplayName'>&f;</property></documentation>"
      "<colors><color name='Window' value='#000000'/></colors></visualStyle>";
  // Each entry departs from a good skin in one respect, so that a failure points at one rule. The
  // value without a hash has seven digits, for example, which keeps it as long as #000000 and
  // leaves only the missing hash to object to.
  const Case cases[] = {
      {"empty", ""},
      {"no XML", "Window = #000000"},
      {"another root", "<style><colors><color name='Window' value='#000000'/></colors></style>"},
      {"no colours", "<visualStyle><documentation/></visualStyle>"},
      {"an unknown role", "<visualStyle><colors><color name='Wallpaper' value='#000000'/></colors></visualStyle>"},
      {"a role in another case", "<visualStyle><colors><color name='window' value='#000000'/></colors></visualStyle>"},
      {"a short value", "<visualStyle><colors><color name='Window' value='#00000'/></colors></visualStyle>"},
      {"a named value", "<visualStyle><colors><color name='Window' value='black'/></colors></visualStyle>"},
      {"no hash", "<visualStyle><colors><color name='Window' value='0000000'/></colors></visualStyle>"},
      {"a bad digit", "<visualStyle><colors><color name='Window' value='#00000G'/></colors></visualStyle>"},
      {"a role twice",
       "<visualStyle><colors><color name='Window' value='#000000'/><color name='Window' value='#111111'/></colors></visualStyle>"},
      {"another entry", "<visualStyle><colors><script>x</script></colors></visualStyle>"},
      {"cut short", "<visualStyle><colors><color name='Window' value='#000000'/>"},
      {"an external entity",
       "<?xml version='1.0'?><!DOCTYPE v [<!ENTITY x SYSTEM 'file:///etc/passwd'>]><visualStyle><documentation>"
       "<property name='DisplayName'>&x;</property></documentation><colors><color name='Window' value='#000000'/>"
       "</colors></visualStyle>"},
      {"nested entities", laughs},
      {"too large", huge},
  };
  for (const Case& c : cases) {
    // Every case overwrites the same file, under another name than the good skin, whose path must
    // still be the loaded one afterwards.
    const std::string path = Write("Broken.cjstyles", c.text);
    std::string why;
    EXPECT_FALSE(ReadSkinFile(path, &why).has_value()) << c.what;
    EXPECT_FALSE(why.empty()) << c.what;
    EXPECT_FALSE(LoadSkin(path)) << c.what;
    EXPECT_EQ(Window(), skinned) << c.what << ": the look stays";
    EXPECT_EQ(LoadedSkinPath(), good) << c.what;
  }
  // From here on the path itself is at fault, not the text: nothing there, a pipe, a device, a
  // folder.
  EXPECT_FALSE(LoadSkin(folder.path() + "/Missing.cjstyles"));
  // A pipe among the styles is refused unopened (opening it would wait for a writer).
  const std::string pipe = folder.path() + "/Pipe.cjstyles";
  // Nobody ever opens the pipe for writing, so a reader that did open it would hang the test
  // instead of failing it.
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  EXPECT_FALSE(LoadSkin(pipe));
  EXPECT_TRUE(GetVisualStyleDocumentationProperty(pipe, "DisplayName").empty());
  EXPECT_FALSE(LoadSkin("/dev/zero")) << "a device";
  EXPECT_FALSE(LoadSkin(folder.path())) << "a folder";
  EXPECT_EQ(Window(), skinned);
}

TEST_F(UiSkins, TheShippedSkinLoads) {
  const std::string shipped = os::InstalledDataFolder() + "/Styles/Slate.cjstyles";
  const std::optional<SkinFile> read = ReadSkinFile(shipped);
  ASSERT_TRUE(read.has_value()) << shipped;
  EXPECT_EQ(read->display_name, "Slate");
  // Compares counts only; it means every role is given because a skin that names a role twice is
  // refused, as the test above checks.
  EXPECT_EQ(read->colors.size(), kSkinColorNames.size()) << "it gives every role";
  ASSERT_TRUE(LoadSkin(shipped));
  // Holds only while the shipped skin's Window colour differs from the style's own.
  EXPECT_NE(Window(), own_window);
}

}  // namespace
}  // namespace ui

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <array>
#include <string>

#include "platform/ui/images/image_manager.h"
#include "platform/ui/images/native.h"
#include "platform/ui/images/theme_icons.h"
#include "platform/ui/testing/screenshot.h"

namespace ui {
namespace {

// The theme is read through the toolkit's application object, as in the programs.
void GuiApplication() {
  static int argc = 1;
  static char name[] = "platform_ui_images_tests";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* app = QCoreApplication::instance() == nullptr ? new QGuiApplication(argc, argv) : nullptr;
  (void)app;
}

// The share of the picture's pixels that are not transparent.
double Coverage(const Image& image) {
  const QImage& pixels = native::PixelsOf(image);
  int drawn = 0;
  for (int y = 0; y < pixels.height(); ++y) {
    for (int x = 0; x < pixels.width(); ++x) drawn += qAlpha(pixels.pixel(x, y)) > 0 ? 1 : 0;
  }
  return pixels.isNull() ? 0 : static_cast<double>(drawn) / (pixels.width() * pixels.height());
}

TEST(ThemeIcons, TheThemesScalablePicturesAreDrawnAtEverySizeWithTheManagersLooks) {
  GuiApplication();
  EXPECT_TRUE(HasThemeIcon("view-refresh"));
  EXPECT_FALSE(HasThemeIcon("no-such-icon-in-any-theme"));
  EXPECT_FALSE(HasThemeIcon(""));
  EXPECT_TRUE(ThemeIcon("no-such-icon-in-any-theme", 16).IsNull());
  EXPECT_TRUE(ThemeIcon("view-refresh", 0).IsNull());

  ImageManager icons;
  constexpr uint32_t kRefresh = 327;
  ASSERT_TRUE(icons.LoadThemeIcon(kRefresh, "view-refresh"));
  EXPECT_FALSE(icons.LoadThemeIcon(4711, "no-such-icon-in-any-theme"));
  EXPECT_FALSE(icons.Contains(4711)) << "a miss adds nothing";
  EXPECT_EQ(icons.Sizes(kRefresh), (std::vector<int>{12, 16, 24, 32}));
  QImage sheet(4 * 36, 3 * 36, QImage::Format_ARGB32);
  sheet.fill(Qt::white);
  QPainter painter(&sheet);
  const std::array states = {ImageState::kNormal, ImageState::kDisabled, ImageState::kHot};
  for (size_t row = 0; row < states.size(); ++row) {
    int column = 0;
    for (int size : ImageManager::kIconSizes) {
      const Image picture = icons.Get(kRefresh, size, states[row]);
      EXPECT_EQ(picture.size(), (Size{size, size})) << size;
      EXPECT_GT(Coverage(picture), 0.1) << "size " << size << " draws the arrows";
      EXPECT_LT(Coverage(picture), 0.9) << "size " << size << " is no filled square";
      painter.drawImage(column++ * 36 + 2, static_cast<int>(row) * 36 + 2, native::PixelsOf(picture));
    }
  }
  painter.end();
  EXPECT_TRUE(sheet.save(QString::fromStdString(testing::ScreenshotPath("images/theme_refresh_sizes_and_looks"))));
  // The disabled look is the manager's greyed picture; the hot one the normal picture.
  const QImage normal = native::PixelsOf(icons.Get(kRefresh, 16));
  const QImage disabled = native::PixelsOf(icons.Get(kRefresh, 16, ImageState::kDisabled));
  EXPECT_EQ(disabled, native::PixelsOf(icons.Get(kRefresh, 16).Greyed()));
  EXPECT_NE(disabled, normal);
  EXPECT_EQ(native::PixelsOf(icons.Get(kRefresh, 16, ImageState::kHot)), normal);
}

TEST(ThemeIcons, TheProgramsTableTakesThemeNamesAndLeavesTheRestToItsOwnPictures) {
  GuiApplication();
  // 7001 is one of the test program's own pictures; 7002 and 7003 are named in the table, 7003
  // with a name the theme lacks, so it falls to the program's pictures (which lack it too).
  static constexpr ThemeIconName kTable[] = {{7002, "view-refresh"}, {7003, "no-such-icon-in-any-theme"}};
  ResourceIcons().UseThemeNames(kTable);
  const Image themed = ResourceIcons().Get(7002, 16);
  ASSERT_FALSE(themed.IsNull());
  EXPECT_EQ(native::PixelsOf(themed), native::PixelsOf(ThemeIcon("view-refresh", 16)));
  EXPECT_TRUE(ResourceIcons().Get(7003, 16).IsNull());
  EXPECT_EQ(ResourceIcons().Get(7001, 16).size(), (Size{16, 16})) << "the program's own PNG";
  ResourceIcons().UseThemeNames({});
}

// A number drawn before the program's table arrived, and found missing then, is looked up again
// once a table names it.
TEST(ThemeIcons, ANumberMissingBeforeTheTableIsFoundOnceTheTableNamesIt) {
  GuiApplication();
  static constexpr ThemeIconName kLateTable[] = {{7004, "view-refresh"}};
  ResourceIcons().UseThemeNames({});
  EXPECT_TRUE(ResourceIcons().Get(7004, 16).IsNull()) << "no table, no picture of the program's";
  ResourceIcons().UseThemeNames(kLateTable);
  EXPECT_FALSE(ResourceIcons().Get(7004, 16).IsNull());
  ResourceIcons().UseThemeNames({});
}

}  // namespace
}  // namespace ui

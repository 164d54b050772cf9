// The products splash pop-up's content: the catalogue product's splash picture at its size and
// the product's name with the server's version at the product's text place in its colour.
#include <gtest/gtest.h>

#include "console/model/lumivane_product_descriptor.h"
#include "console/model/lumivane_product_info.h"
#include "console/model/lumivane_products_registry.h"
#include "console/pages/controls/products_splash_dialog.h"
#include "console/services/localization/localization_manager.h"
#include "platform/os/tests/temp_folder.h"
#include "platform/ui/testing/test_application.h"

namespace {

TEST(ProductsSplash, ShowsTheProductsPictureAndItsNameWithTheServersVersion) {
  ui::testing::TestApplication();
  static os::testing::TempFolder home;
  setenv("XDG_CONFIG_HOME", home.path().c_str(), 1);
  ASSERT_TRUE(GetLocalizationManager().SetLanguage("en-us"));
  ASSERT_EQ(GetLumivaneProductsRegistry().LoadProducts(), LumivaneProductsRegistry::kLoaded);
  const SharedPtr<LumivaneProductDescriptor> product = LumivaneProductDescriptor::ParseIdentification(
      " Lumivane Storage Service v8.1.0.3 (Build 3, Ferrowyn, Linux)");
  ASSERT_NE(product->GetProductInfo().Get(), nullptr);
  const SharedPtr<LumivaneProductInfo> info = product->GetProductInfo();
  ASSERT_FALSE(info->GetSplashScreenImage().IsNull()) << "the catalogue's product has a splash";

  ProductsSplashDialog splash(product, ProductsSplashDialog::kConsoleIntervalMs);
  EXPECT_TRUE(splash.HasProductPicture());
  EXPECT_EQ(splash.GetPopupSize(), info->GetSplashScreenImage().size());
  ASSERT_EQ(splash.ItemCount(), 1);
  const ui::PopupItem& text = splash.GetItem(0);
  EXPECT_EQ(text.caption, info->GetName() + " 8.1");
  EXPECT_EQ(text.rect.left, info->GetSplashTextLeft());
  EXPECT_EQ(text.rect.top, info->GetSplashTextTop());
  EXPECT_EQ(text.text_color, (ui::Color{0x29, 0x31, 0x34}));

  // Without a product: nothing of its own, and it still closes itself.
  ProductsSplashDialog bare(SharedPtr<LumivaneProductDescriptor>(), ProductsSplashDialog::kConsoleIntervalMs);
  EXPECT_FALSE(bare.HasProductPicture());
  EXPECT_EQ(bare.ItemCount(), 0);
  EXPECT_EQ(bare.interval(), ProductsSplashDialog::kConsoleIntervalMs);
  ReleaseLumivaneProductsRegistry();
}

}  // namespace

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/model/lumivane_product_descriptor.h"
#include "console/model/lumivane_products_registry.h"
#include "console/model/tests/model_fixtures.h"
#include "foundation/values/language_data_provider.h"
#include "platform/os/resources.h"

namespace {

using model_testing::Parse;

// The process-wide catalogue loaded from what the console carries, released after the test.
class ShippedCatalogue : public ::testing::Test {
 protected:
  void SetUp() override {
    ReleaseLumivaneProductsRegistry();
    ASSERT_EQ(Registry().LoadProducts(), LumivaneProductsRegistry::kLoaded);
  }
  void TearDown() override { ReleaseLumivaneProductsRegistry(); }
  static LumivaneProductsRegistry& Registry() { return GetLumivaneProductsRegistry(); }
  static std::string Schema() {
    return std::string(*os::FindOwnResource("XML", LumivaneProductsRegistry::kSchemaResourceId));
  }
  static std::string Catalogue() {
    return std::string(*os::FindOwnResource("XML", LumivaneProductsRegistry::kCatalogueResourceId));
  }
};

TEST_F(ShippedCatalogue, HoldsTheNineProductsWithTheirPortsPluginsAndVersions) {
  struct Case {
    const char* name;
    int controlPort;
    int broadcastPort;
    std::size_t plugins;
    int32_t firstUid;
    int major;
    int minor;
    int splashLeft;
    int splashTop;
    const char* splashColor;
  };
  const Case cases[] = {
      {"Ferrowyn", 3261, 3261, 17, 11116, 5, 0, 10, 10, "293134"},
      {"Hypervane", 3261, 3261, 17, 11116, 5, 0, 10, 10, "293134"},
      {"ZOZ", 33272, 33272, 2, 11123, 5, 0, 190, 90, "293134"},
      {"Convertane", 33265, 33265, 1, 3100, 5, 0, 190, 90, "312F36"},
      {"Accelvane", 33261, 33261, 1, 2100, 5, 0, 190, 90, "312F36"},
      {"Taperoute", 33269, 33270, 2, 11120, 5, 5, 190, 90, "312F36"},
      {"Tapevane", 33285, 33285, 1, 4110, 5, 5, 190, 90, "312F36"},
      {"Dedupvane", 33289, 33289, 1, 11122, 5, 0, 190, 90, "312F36"},
      {"Backup", 8050, 8050, 1, 5100, 5, 0, 137, 90, "293134"},
  };
  ASSERT_EQ(Registry().GetProductsCount(), 9);
  for (int i = 0; i < 9; ++i) {
    const Case& c = cases[i];
    const SharedPtr<LumivaneProductInfo> product = Registry().GetProduct(i);
    ASSERT_EQ(product->GetName(), c.name) << "catalogue order";
    EXPECT_EQ(product->GetDefaultControlPort().GetPort(), c.controlPort) << c.name;
    EXPECT_EQ(product->GetDefaultBroadcastPort().GetPort(), c.broadcastPort) << c.name;
    ASSERT_EQ(product->GetPlugins().size(), c.plugins) << c.name;
    EXPECT_EQ(product->GetPlugins()[0]->uid, c.firstUid) << c.name;
    EXPECT_EQ(product->GetVersionMajor(), c.major) << c.name;
    EXPECT_EQ(product->GetVersionMinor(), c.minor) << c.name;
    EXPECT_EQ(product->GetSplashTextLeft(), c.splashLeft) << c.name;
    EXPECT_EQ(product->GetSplashTextTop(), c.splashTop) << c.name;
    EXPECT_EQ(product->GetSplashTextColor(), c.splashColor) << c.name;
    EXPECT_TRUE(product->IsSplashScreenDisplayedOnLogin()) << c.name;
    EXPECT_FALSE(product->GetSplashScreenImage().IsNull()) << c.name;
    EXPECT_EQ(product->GetServerIconConnected().size().width, 24) << c.name;
    EXPECT_FALSE(product->GetSummaryPageImage().IsNull()) << c.name;
    EXPECT_FALSE(product->GetWizardHeaderImage().IsNull()) << c.name;
    EXPECT_TRUE(product->GetWizardHeaderIcon().IsNull()) << c.name;
    EXPECT_FALSE(product->GetIdentificationString().empty()) << c.name;
    EXPECT_EQ(product->GetDescriptionKey().rfind("IDS_PRODUCT_", 0), 0u) << c.name;
  }
  const SharedPtr<LumivaneProductInfo> zoz = Registry().FindProductByName("zoz");
  EXPECT_TRUE(zoz->IsAppliance());
  EXPECT_EQ(zoz->GetDeviceGroupingMethod(), LumivaneProductInfo::kGroupingByPhysicalType);
  EXPECT_TRUE(zoz->HasPlugin(11121));
  EXPECT_FALSE(zoz->HasPlugin(11116));
  const SharedPtr<LumivaneProductInfo> conversion = Registry().FindProductByName("Convertane");
  EXPECT_TRUE(conversion->IsWelcomePageDisplayed());
  EXPECT_TRUE(conversion->IsTargetNamePageBeforeSummary());
  EXPECT_FALSE(Registry().GetDefaultProduct()->IsWelcomePageDisplayed());
  EXPECT_FALSE(Registry().GetDefaultProduct()->IsTargetNamePageBeforeSummary());
  EXPECT_EQ(Registry().GetDefaultProduct()->GetDeviceGroupingMethod(), LumivaneProductInfo::kGroupingNone);
  EXPECT_EQ(Registry().FindProductByName("Backup")->GetIdentificationString(), "Quarlen");
}

TEST_F(ShippedCatalogue, LookupsIgnoreCaseAndFallBackToTheDefaultProduct) {
  const SharedPtr<LumivaneProductInfo> base = Registry().GetDefaultProduct();
  ASSERT_NE(base.Get(), nullptr);
  EXPECT_EQ(base->GetName(), "Ferrowyn");
  struct Case {
    const char* text;
    const char* byIdentification;
    const char* byName;
  };
  const Case cases[] = {
      {"quarlen", "Backup", "Ferrowyn"},
      {"LUMIVANEVSA", "ZOZ", "Ferrowyn"},
      {"zoz", "Ferrowyn", "ZOZ"},
      {"", "Ferrowyn", "Ferrowyn"},
      {"nothing of the kind", "Ferrowyn", "Ferrowyn"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Registry().FindProductByIdentification(c.text)->GetName(), c.byIdentification) << c.text;
    EXPECT_EQ(Registry().FindProductByName(c.text)->GetName(), c.byName) << c.text;
  }
  EXPECT_EQ(Registry().GetProduct(-1).Get(), nullptr);
  EXPECT_EQ(Registry().GetProduct(Registry().GetProductsCount()).Get(), nullptr);
  const SharedPtr<LumivaneProductDescriptor> backup = LumivaneProductDescriptor::ParseIdentification("Quarlen");
  EXPECT_EQ(Registry().FindProduct(backup).Get(), nullptr) << "version 0: not valid";
  EXPECT_EQ(Registry().FindProduct(LumivaneProductDescriptor::ParseIdentification("")).Get(), base.Get());
  EXPECT_EQ(Registry().FindProduct({}).Get(), nullptr);
}

TEST_F(ShippedCatalogue, AFailedLoadLeavesNoEntries) {
  std::string broken = Catalogue();
  broken.replace(broken.find("defaultControlPort=\"3261\""), 25, "defaultControlPort=\"70000\"");
  struct Case {
    std::string schema;
    std::string catalogue;
    int result;
  };
  const Case cases[] = {
      {Schema(), broken, LumivaneProductsRegistry::kCatalogueInvalid},  // the schema refuses it
      {Schema(), "<products><Unknown/></products>", LumivaneProductsRegistry::kCatalogueInvalid},
      {Schema(), "<products", LumivaneProductsRegistry::kCatalogueInvalid},
      {Schema(), "<products/>", LumivaneProductsRegistry::kNoEntries},
      {"", Catalogue(), LumivaneProductsRegistry::kNoSchema},
      {"<xs:schema", Catalogue(), LumivaneProductsRegistry::kBadSchema},
      {"<notaschema/>", Catalogue(), LumivaneProductsRegistry::kSchemaNotRegistered},
      {Schema(), "", LumivaneProductsRegistry::kSchemaNotRegistered},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Registry().LoadProductsFrom(Schema(), Catalogue()), LumivaneProductsRegistry::kLoaded);
    EXPECT_EQ(Registry().LoadProductsFrom(c.schema, c.catalogue), c.result) << c.catalogue.substr(0, 40);
    EXPECT_EQ(Registry().GetProductsCount(), 0);
    EXPECT_EQ(Registry().GetDefaultProduct().Get(), nullptr);
    EXPECT_EQ(Registry().FindProductByIdentification("Quarlen").Get(), nullptr);
  }
  // Comments are no entries.
  EXPECT_EQ(Registry().LoadProductsFrom(Schema(), "<products><!-- none --></products>"),
            LumivaneProductsRegistry::kLoaded);
  EXPECT_EQ(Registry().GetProductsCount(), 0);
}

TEST(ProductEntry, FieldsKeepTheirDefaultsWhereTheElementIsSilent) {
  struct Case {
    const char* xml;
    int left, top;
    int controlPort;
    int grouping;
    bool beforeSummary;
    bool splash;
  };
  const Case cases[] = {
      {"<P/>", 190, 90, 0, 0, false, false},
      {"<P><splashScreen image=\"PNG_SPLASH_ZOZ\" displayOnLogin=\"no\"><textProperties/></splashScreen></P>",
       137, 190, 0, 0, false, false},
      {"<P><splashScreen displayOnLogin=\"yes\"/></P>", 190, 90, 0, 0, false, false},
      {"<P><network defaultControlPort=\"0\" defaultBCastPort=\"1\"/></P>", 190, 90, 0, 0, false, false},
      {"<P><network defaultControlPort=\"65536\"/></P>", 190, 90, 0, 0, false, false},
      {"<P><network defaultControlPort=\"4294970557\"/></P>", 190, 90, 0, 0, false, false},
      {"<P><network defaultControlPort=\"3261\"/></P>", 190, 90, 3261, 0, false, false},
      {"<P><wizards><wizardDeviceCreation><groupingMethod>none</groupingMethod></wizardDeviceCreation></wizards></P>",
       190, 90, 0, 0, false, false},
      {"<P><wizards><wizardDeviceCreation><groupingMethod>2</groupingMethod></wizardDeviceCreation></wizards></P>",
       190, 90, 0, 2, false, false},
      {"<P><wizards><wizardDeviceCreation><groupingMethod>x</groupingMethod></wizardDeviceCreation></wizards></P>",
       190, 90, 0, 0, false, false},
      {"<P><wizards><pages><wizardTargetNamePage><position>BEFORESUMMARY</position></wizardTargetNamePage>"
       "</pages></wizards></P>", 190, 90, 0, 0, true, false},
      {"<P><wizards><pages><wizardTargetNamePage><position>first</position></wizardTargetNamePage>"
       "</pages></wizards></P>", 190, 90, 0, 0, false, false},
      {"<P><splashScreen image=\"PNG_SPLASH_ZOZ\" displayOnLogin=\"1\"/></P>", 190, 90, 0, 0, false, true},
  };
  for (const Case& c : cases) {
    xml::XmlDocument document;
    LumivaneProductInfo product;
    product.Load(Parse(document, c.xml));
    EXPECT_EQ(product.GetSplashTextLeft(), c.left) << c.xml;
    EXPECT_EQ(product.GetSplashTextTop(), c.top) << c.xml;
    EXPECT_EQ(product.GetDefaultControlPort().GetPort(), c.controlPort) << c.xml;
    EXPECT_EQ(product.GetDeviceGroupingMethod(), c.grouping) << c.xml;
    EXPECT_EQ(product.IsTargetNamePageBeforeSummary(), c.beforeSummary) << c.xml;
    EXPECT_EQ(product.IsSplashScreenDisplayedOnLogin(), c.splash) << c.xml;
    EXPECT_EQ(product.GetSplashScreenImage().IsNull(), !c.splash) << c.xml;
  }
  xml::XmlDocument document;
  LumivaneProductInfo plugins;
  plugins.Load(Parse(document, "<P><plugins><plugin uid=\"7\" isExperimental=\"yes\"/><!-- x -->"
                               "<plugin uid=\"7\"/><plugin/></plugins></P>"));
  ASSERT_EQ(plugins.GetPlugins().size(), 3u);
  EXPECT_TRUE(plugins.IsPluginExperimental(7)) << "the first record of the uid";
  EXPECT_TRUE(plugins.HasPlugin(0));
  EXPECT_FALSE(plugins.IsPluginExperimental(8));
}

TEST(ProductEntry, LocalizeTranslatesItsKeys) {
  struct Upper : ILanguageDataProvider {
    std::string GetText(const std::string& key) const override { return "text of " + key; }
  } language;
  xml::XmlDocument document;
  LumivaneProductInfo product;
  product.Load(Parse(document,
      "<P description=\"IDS_D\"><wizards><pages><wizardWelcomePage display=\"yes\">"
      "<welcomeHeaderText>IDS_H</welcomeHeaderText></wizardWelcomePage>"
      "<wizardDeviceTypePage1><HeaderText>IDS_P1</HeaderText></wizardDeviceTypePage1></pages></wizards></P>"));
  product.Localize(&language);
  EXPECT_EQ(product.GetDescription(), "text of IDS_D");
  EXPECT_EQ(product.GetWelcomeHeaderText(), "text of IDS_H");
  EXPECT_EQ(product.GetWelcomeBodyText(), "") << "no key, no text";
  EXPECT_EQ(product.GetDeviceTypePageHeaderText(), "text of IDS_P1");
  EXPECT_EQ(product.GetDeviceTypePageSubHeaderText(), "");
  EXPECT_TRUE(product.IsWelcomePageDisplayed());
}

TEST_F(ShippedCatalogue, IdentificationTexts) {
  struct Case {
    const char* text;
    const char* product;
    int major, minor;
    const char* build;
    const char* platform;
  };
  const Case cases[] = {
      {" Lumivane Storage Service v8.0.0.9928 (Build 9928, [LumivaneVSA], platform )", "ZOZ", 8, 0,
       "Build 9928", "platform"},
      {" Lumivane Storage Service v8.0.0.1 (Build 1, , Linux)", "Ferrowyn", 8, 0, "Build 1", "Linux"},
      {"Quarlen", "Backup", 0, 0, "", ""},
      {"quarlen", "Ferrowyn", 5, 0, "", ""},  // an ordinary text without version or build part
      {"", "Ferrowyn", 5, 0, "", ""},
      // A text that begins with " v" has no version from the text; its build part still counts.
      {" v9.1 and a long tail of text (Build 3, [quarlen], x)", "Backup", 5, 0, "Build 3", "x"},
      {"Service v7.2 (Build 12)", "Ferrowyn", 7, 2, "Build 12", ""},  // the minor ends at the blank
      {"Some Service v7 without a dot here (Build 3, [LumivaneVSA], x)", "Ferrowyn", 5, 0, "", ""},
      {"Lumivane Service ends with v8.1", "Ferrowyn", 5, 0, "", ""},  // in the last ten characters
      {"Service vx, then v6.3.0 (Build 5, [nobody], p)", "Ferrowyn", 6, 3, "Build 5", "p"},
      {"Service v6.3.0 (Build 5, [ZOZ], p)", "Ferrowyn", 6, 3, "Build 5", "p"},  // a name, no token
      {" v", "Ferrowyn", 5, 0, "", ""},
      {"Service (Build 4, [Quarlen], unix) and more", "Backup", 5, 0, "Build 4", "unix"},
      {"Service v99999999999999999999.5 (Build 1, , z)", "Ferrowyn", 2147483647, 5, "Build 1", "z"},
      {"Service v8.0.0.1 (Build 1, , Linux", "Ferrowyn", 8, 0, "", ""},  // no ")"
  };
  for (const Case& c : cases) {
    const SharedPtr<LumivaneProductDescriptor> d = LumivaneProductDescriptor::ParseIdentification(c.text);
    ASSERT_NE(d.Get(), nullptr);
    EXPECT_EQ(d->GetProductName(), c.product) << "'" << c.text << "'";
    EXPECT_EQ(d->GetVersionMajor(), c.major) << c.text;
    EXPECT_EQ(d->GetVersionMinor(), c.minor) << c.text;
    EXPECT_EQ(d->GetBuild(), c.build) << c.text;
    EXPECT_EQ(d->GetPlatform(), c.platform) << c.text;
  }
  EXPECT_FALSE(LumivaneProductDescriptor::ParseIdentification("Quarlen")->IsValid());
  EXPECT_TRUE(LumivaneProductDescriptor::ParseIdentification("")->IsValid());
}

TEST_F(ShippedCatalogue, DescriptorXmlCopyAndRebinding) {
  const SharedPtr<LumivaneProductDescriptor> parsed = LumivaneProductDescriptor::ParseIdentification(
      " Lumivane Storage Service v8.1.0.2 (Build 2, [LumivaneVSA], Linux)");
  xml::XmlDocument document;
  document.Create("connection");
  ASSERT_TRUE(parsed->Save(document.GetRoot()));
  const xml::XmlElement element = document.GetRoot().GetChild(LumivaneProductDescriptor::GetElementName());
  EXPECT_EQ(element.GetChildText("productID", ""), "ZOZ") << document.GetXml();
  EXPECT_EQ(element.GetChildText("versionMinor", ""), "1");

  LumivaneProductDescriptor loaded;
  ASSERT_TRUE(loaded.Load(element));
  EXPECT_EQ(loaded.GetProductInfo().Get(), nullptr) << "attached only by RebindProduct";
  EXPECT_EQ(loaded.GetVersionMajor(), 8);
  EXPECT_EQ(loaded.GetBuild(), "Build 2");
  EXPECT_EQ(loaded.GetPlatform(), "Linux");
  loaded.RebindProduct();
  EXPECT_EQ(loaded.GetProductName(), "ZOZ");

  LumivaneProductDescriptor unnamed;
  xml::XmlDocument empty;
  unnamed.Load(Parse(empty, "<serverID/>"));
  unnamed.RebindProduct();
  EXPECT_EQ(unnamed.GetProductName(), "Ferrowyn");

  xml::XmlDocument none;
  none.Create("connection");
  EXPECT_FALSE(LumivaneProductDescriptor().Save(none.GetRoot())) << "no product, nothing written";
  EXPECT_FALSE(none.GetRoot().GetChild("serverID").IsValid());

  LumivaneProductDescriptor copy;
  copy.CopyFrom(parsed);
  EXPECT_EQ(copy.GetProductName(), "ZOZ");
  EXPECT_EQ(copy.GetVersionMinor(), 1);
  copy.Reset();
  EXPECT_FALSE(copy.IsValid());
  EXPECT_EQ(copy.GetBuild(), "Build 2") << "Reset keeps the texts";
}

}  // namespace

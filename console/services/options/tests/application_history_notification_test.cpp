/*
 * Checks the application, history and notification sections, largely by loading XML text, reading
 * the getters and comparing the saved text. Saved text is mostly compared as a whole, so the order
 * of elements and attributes and the written defaults are pinned too. Installation settings and
 * the co-branding product are shared by the whole process, so the tests that replace them put
 * empty ones back before they end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/model/lumivane_products_registry.h"
#include "console/services/options/options_application.h"
#include "console/services/options/options_history.h"
#include "console/services/options/options_notification.h"
#include "foundation/security/installation_settings.h"
#include "options_test_support.h"

namespace {

using options_testing::LoadFrom;
using options_testing::Saved;

TEST(OptionsApplication, TheBackupTimeoutKeepsToItsRange) {
  // Both ends, 20000 and 300000, are accepted. A value outside them falls back to 60000 and is not
  // moved to the nearest end: 19999 gives 60000, not 20000. Text that is no number, an empty or
  // missing attribute and a value too large for a signed 32-bit number do the same.
  const struct {
    const char* element;
    int32_t timeout;
  } cases[] = {
      {R"(<application><brevisk commandTimeout="19999"/></application>)", 60000},
      {R"(<application><brevisk commandTimeout="20000"/></application>)", 20000},
      {R"(<application><brevisk commandTimeout="300000"/></application>)", 300000},
      {R"(<application><brevisk commandTimeout="300001"/></application>)", 60000},
      {R"(<application><brevisk commandTimeout="abc"/></application>)", 60000},
      {R"(<application><brevisk commandTimeout=""/></application>)", 60000},
      {R"(<application><brevisk/></application>)", 60000},
      {R"(<application><brevisk commandTimeout="4294967295"/></application>)", 60000},
  };
  for (const auto& c : cases) {
    // A fresh section for each case, so that a timeout left by the case before cannot pass for the
    // result.
    OptionsApplication section;
    section.EnsureDefaults();
    LoadFrom(section, c.element);
    EXPECT_EQ(section.GetCommandTimeout(), c.timeout) << c.element;
  }
}

// One section takes both loads in turn, so the second one shows which values a partial element
// resets and which it leaves.
TEST(OptionsApplication, LanguageTimeoutAndReplicationFlagRoundTrip) {
  OptionsApplication section;
  section.EnsureDefaults();
  EXPECT_EQ(Saved(section),
            R"(<application><lang name="en-us"/><brevisk commandTimeout="60000"/>)"
            R"(<allowReplicationManagerForRAM value="0"/></application>)");

  // The flag is read from "yes" but written in its one saved form, "1".
  LoadFrom(section, R"(<application><lang name="de-de"/><brevisk commandTimeout="120000"/>)"
                    R"(<allowReplicationManagerForRAM value="yes"/></application>)");
  EXPECT_EQ(section.GetLanguage(), "de-de");
  EXPECT_TRUE(section.IsReplicationManagerForRamAllowed());
  EXPECT_EQ(Saved(section),
            R"(<application><lang name="de-de"/><brevisk commandTimeout="120000"/>)"
            R"(<allowReplicationManagerForRAM value="1"/></application>)");

  // The element has a "lang" child without a name and no "brevisk" child at all. The first resets
  // the language to its default; the second leaves the 120000 of the earlier load.
  LoadFrom(section, R"(<application><lang/></application>)");
  EXPECT_EQ(section.GetLanguage(), "en-us") << "a lang element without name";
  EXPECT_EQ(section.GetCommandTimeout(), 120000) << "a missing child keeps its value";
  EXPECT_TRUE(section.Load(xml::XmlElement())) << "an empty element changes nothing";
}

TEST(OptionsApplication, DefaultsAndStartUpValues) {
  ReplaceInstallationSettings(InstallationSettings::Parse("SupportAddress=https://help.example/"));
  OptionsApplication section;
  // Both setters run before EnsureDefaults to show what it overwrites: the language goes back to
  // "en-us", the auto-connect switch stays on.
  section.SetAutoConnect(true);
  section.SetLanguage("fr-fr");
  section.EnsureDefaults();
  EXPECT_EQ(section.GetLanguage(), "en-us");
  EXPECT_TRUE(section.IsAutoConnect()) << "defaults leave the start-up switches alone";
  EXPECT_TRUE(section.IsSkinsAllowed());
  EXPECT_TRUE(section.IsTrayAllowed());
  EXPECT_EQ(section.GetAutoConnectAddress(), "127.0.0.1");
  EXPECT_EQ(section.GetAutoConnectPort(), 0);
  EXPECT_EQ(section.GetStorageAliasPrefix(), "Storage");
  EXPECT_EQ(section.GetL2CacheAliasPrefix(), "L2Storage");
  EXPECT_EQ(section.GetTapeLibraryAliasPrefix(), "VTL");
  EXPECT_EQ(section.GetSupportAddress(), "https://help.example/");
  ReplaceInstallationSettings({});
}

// A co-branding product that loaded, or not.
class Cobranding : public CobrandingProduct::CobrandingProductInfo {
 public:
  explicit Cobranding(bool valid) : valid_(valid) {}
  bool IsValid() const override { return valid_; }
  std::string GetSupportAddress() const override { return "https://partner.example/"; }
  // The test depends only on validity and the support address, so no phrase is ever found.
  bool LookupPhrase(const std::string&, std::string&) const override { return false; }

 private:
  bool valid_;
};

TEST(OptionsApplication, AValidCobrandingProductGivesTheSupportAddress) {
  ReplaceInstallationSettings(InstallationSettings::Parse("SupportAddress=https://own.example/"));
  OptionsApplication section;
  section.EnsureDefaults();
  // The product changes while the section stays the same, so the address has to be chosen at the
  // time of the call and not fixed by EnsureDefaults. An invalid product yields to the
  // installation's own address.
  for (bool valid : {true, false}) {
    GetLumivaneProductsRegistry().SetCobrandingProduct(
        SharedPtr<CobrandingProduct::CobrandingProductInfo>(new Cobranding(valid)));
    EXPECT_EQ(section.GetSupportAddress(),
              valid ? "https://partner.example/" : "https://own.example/");
  }
  GetLumivaneProductsRegistry().SetCobrandingProduct({});
  ReplaceInstallationSettings({});
}

// Turns the null list of an unknown name into an empty vector. A test that must tell the two apart
// calls GetHistory itself.
std::vector<std::string> History(const OptionsHistory& section, const std::string& name) {
  const auto list = section.GetHistory(name);
  return list.Get() == nullptr ? std::vector<std::string>{} : *list;
}

TEST(OptionsHistory, ValuesGoToTheFrontOnceIgnoringCase) {
  OptionsHistory section;
  section.AddHistoryValue("hosts", "alpha");
  // Equal to "alpha" once trimmed and compared without case, so no second entry appears and the
  // first spelling remains.
  section.AddHistoryValue("hosts", "  Alpha");
  // A blank text is not stored.
  section.AddHistoryValue("hosts", "   ");
  section.AddHistoryValue("hosts", "beta");
  section.AddHistoryValue("files", "  Alpha");
  EXPECT_EQ(History(section, "hosts"), (std::vector<std::string>{"beta", "alpha"}));
  EXPECT_EQ(History(section, "files"), (std::vector<std::string>{"  Alpha"}))
      << "a value is stored untrimmed";
  EXPECT_EQ(section.GetHistory("none").Get(), nullptr);

  // The pointer is taken before the additions, which must reach it. Nine texts on top of "beta"
  // and "alpha" make eleven, one more than the ten a list holds, so "alpha" falls off the end.
  const auto shared = section.GetHistory("hosts");
  for (int i = 0; i < 9; ++i) section.AddHistoryValue("hosts", "v" + std::to_string(i));
  ASSERT_EQ(shared->size(), 10u) << "the list is shared with its holders";
  EXPECT_EQ(shared->front(), "v8");
  EXPECT_EQ(shared->back(), "beta") << "the eleventh text dropped the oldest";
  // Adding history does not mark the section as changed.
  EXPECT_FALSE(section.IsChanged());
}

TEST(OptionsHistory, TheFileKeepsItsOrderAndItsFirstTenTexts) {
  std::string values;
  for (int i = 0; i < 12; ++i) values += "<value>t" + std::to_string(i) + "</value>";
  OptionsHistory section;
  LoadFrom(section, R"(<history><key name="a"><value><![CDATA[ one ]]></value>)"
                    R"(<value>two</value><value>ONE</value><value>   </value></key>)"
                    R"(<key name="b">)" + values + R"(</key><key><value>x</value></key></history>)");
  // Read last first: the later "ONE" is in the list when the earlier " one " arrives.
  EXPECT_EQ(History(section, "a"), (std::vector<std::string>{"two", "ONE"}));
  // Reading runs from t11 down to t0 and puts each text in front. Adding t1 pushes out t11 and
  // adding t0 pushes out t10, which leaves t0 to t9 in file order.
  const std::vector<std::string> b = History(section, "b");
  ASSERT_EQ(b.size(), 10u);
  EXPECT_EQ(b.front(), "t0");
  EXPECT_EQ(b.back(), "t9");
  // The key element without a name is filed under the empty name.
  EXPECT_EQ(History(section, ""), (std::vector<std::string>{"x"}));

  OptionsHistory written;
  // The sequence "]]>" ends a CDATA section, so this text survives only if the writer does not put
  // it into one section as it stands.
  written.AddHistoryValue("hosts", "a]]>b");
  written.AddHistoryValue("hosts", "<c>");
  // Pasted with a control character, which no XML text holds: the file would not read back.
  written.AddHistoryValue("hosts", std::string("d\x01") + "e");
  OptionsHistory reread;
  LoadFrom(reread, Saved(written));
  // The text with the control character is gone after the trip; the other two keep their order,
  // latest first.
  EXPECT_EQ(History(reread, "hosts"), (std::vector<std::string>{"<c>", "a]]>b"}));
  EXPECT_NE(Saved(written).find("<![CDATA[<c>]]>"), std::string::npos) << Saved(written);
}

TEST(OptionsNotification, DefaultsAnswerForServersWithoutEntries) {
  OptionsNotification section;
  section.EnsureDefaults();
  LoadFrom(section, "<notification/>");
  const auto popup = section.GetPopupSettings("10.0.0.1:3261");
  // Comparing all five values as one vector shows the whole set when one of them differs.
  EXPECT_EQ((std::vector<int32_t>{popup.show, popup.allevent, popup.info, popup.warning,
                                  popup.error}),
            (std::vector<int32_t>{1, 0, 0, 1, 1}));
  EXPECT_EQ(section.GetEventMark("10.0.0.1:3261").lastId, 0);
  // Saved after the two lookups above, so this also shows that asking for an unknown server
  // creates no entry.
  EXPECT_EQ(Saved(section), "<notification/>");
}

TEST(OptionsNotification, HostsRoundTripWithTheirEventMarks) {
  OptionsNotification section;
  section.EnsureDefaults();
  // Host A has two events and only the first counts, so the 9 appears nowhere below. Host B has an
  // event but no "popup".
  LoadFrom(section,
           R"(<notification><host name="A:3261"><popup show="-1" info="1"/>)"
           R"(<event lastId="4294967295" lastConnectData="x"/><event lastId="9"/></host>)"
           R"(<host name="B:3261"><event lastId="7"/></host></notification>)");
  const auto a = section.GetPopupSettings("A:3261");
  EXPECT_EQ(a.show, -1);
  EXPECT_EQ(a.allevent, 0) << "missing attributes take their defaults";
  EXPECT_EQ(a.info, 1);
  EXPECT_EQ(a.warning, 1);
  // 4294967295 has the same 32 bits as -1 in a signed number.
  EXPECT_EQ(section.GetEventMark("A:3261").lastId, -1) << "the first event is read";
  EXPECT_EQ(section.GetEventMark("B:3261").lastId, 7);

  // The mark is stored beside that of "A:3261" and does not replace it, so the save writes two
  // events under the one host.
  section.SetEventMark("a:3261", 12, "lower-case key");
  EXPECT_EQ(Saved(section),
            R"(<notification><host name="A:3261">)"
            R"(<popup show="4294967295" allevent="0" info="1" warning="1" error="1"/>)"
            R"(<event lastId="4294967295" lastConnectData="x"/>)"
            R"(<event lastId="12" lastConnectData="lower-case key"/></host></notification>)")
      << "event marks follow their host ignoring case; B has no pop-up settings and is dropped";

  OptionsNotification reread;
  LoadFrom(reread, Saved(section));
  EXPECT_EQ(reread.GetPopupSettings("A:3261").show, -1) << "written unsigned, read back signed";
}

}  // namespace

/*
 * Fills one catalogue entry from its XML element and answers questions about the plug-ins it
 * lists. Load resets the entry, reads the attributes and then the optional child elements;
 * LoadWizards and LoadPages take the wizard part. Pictures are decoded during Load, while
 * translatable texts are stored only as message keys. Localize turns those keys into texts, so it
 * has to run after Load, and loading again discards the translations.
 */
#include "console/model/lumivane_product_info.h"

#include <optional>
#include <span>

#include "foundation/text/number_text.h"
#include "foundation/values/language_data_provider.h"
#include "foundation/values/text_compare.h"
#include "foundation/xml/element.h"
#include "foundation/xml/node_list.h"
#include "platform/os/resources.h"

namespace {

// Width and height given to both server icons, connected and disconnected, whatever the size of
// the source picture.
constexpr int kServerIconSize = 24;

// The console's own picture of that name: a "PNG" resource, else a "BITMAP" one.
ui::Image LoadImage(const std::string& name) {
  if (name.empty()) return {};
  std::optional<std::string_view> bytes = os::FindOwnResource("PNG", std::string_view(name));
  if (!bytes) bytes = os::FindOwnResource("BITMAP", std::string_view(name));
  if (!bytes) return {};
  // The span looks straight at the resource's bytes without copying them; the cast only changes
  // the character type that Decode expects.
  return ui::Image::Decode(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()));
}

ui::Image LoadServerIcon(const std::string& name) {
  return LoadImage(name).Scaled(kServerIconSize, kServerIconSize);
}

// An empty key has no text (rather than the placeholder of a missing translation).
std::string Translate(const ILanguageDataProvider* localizer, const std::string& key) {
  if (key.empty()) return {};
  return localizer != nullptr ? localizer->GetText(key) : TranslateValueText(key);
}

// The integer value of an attribute: its leading decimal number, 0 when missing or none.
int32_t IntAttribute(const xml::XmlElement& element, const char* name) {
  return StrToInt(element.GetAttribute(name, ""), 0);
}

}  // namespace

// Assigning a fresh object first matters on a second load: plug-ins are appended below, and old
// texts would otherwise survive. The result is false only for an invalid element. An element that
// lacks attributes or children still gives true.
bool LumivaneProductInfo::Load(const xml::XmlElement& element) {
  *this = LumivaneProductInfo();
  if (!element.IsValid()) return false;
  name_ = element.GetName();
  descriptionKey_ = element.GetAttribute("description", "");
  identification_ = element.GetAttribute("identificationString", "");
  solutionId_ = element.GetAttribute("solutionID", "");
  // The small icon is kept by name only, unlike the large icon and the server icons, which are
  // decoded here.
  smallIconName_ = element.GetAttribute("smallIcon", "");
  largeIcon_ = LoadImage(element.GetAttribute("largeIcon", ""));
  serverIconConnected_ = LoadServerIcon(element.GetAttribute("serverIconConnected", ""));
  serverIconDisconnected_ = LoadServerIcon(element.GetAttribute("serverIconDisconnected", ""));
  if (const std::string help = element.GetAttribute("helpFile", ""); !help.empty()) helpFile_ = help;
  if (const std::string topic = element.GetAttribute("helpID", ""); !topic.empty()) helpId_ = topic;

  if (const xml::XmlElement network = element.GetChild("network"); network.IsValid()) {
    // Only a TCP port is taken; a value outside 1 to 65535 leaves the port at 0.
    controlPort_.SetValue(IntAttribute(network, "defaultControlPort"));
    broadcastPort_.SetValue(IntAttribute(network, "defaultBCastPort"));
  }
  if (const xml::XmlElement version = element.GetChild("version"); version.IsValid()) {
    versionMajor_ = IntAttribute(version, "major");
    versionMinor_ = IntAttribute(version, "minor");
  }
  if (const xml::XmlElement splash = element.GetChild("splashScreen"); splash.IsValid()) {
    const std::string image = splash.GetAttribute("image", "");
    // The image and its name are taken only when the flag is set as well. With an image named but
    // displayOnLogin missing or false, GetSplashScreenImageName stays empty.
    if (!image.empty() && splash.GetAttributeBool("displayOnLogin", false)) {
      splashOnLogin_ = true;
      splashImage_ = LoadImage(image);
      splashImageName_ = image;
    }
    // The text position is read even when the image was not taken. The defaults here differ from
    // those of the fields: without a textProperties element left and top stay 190 and 90, while an
    // element that gives only left="20" results in 20 and 190.
    if (const xml::XmlElement text = splash.GetChild("textProperties"); text.IsValid()) {
      splashLeft_ = text.GetAttributeInt("left", 137);
      splashTop_ = text.GetAttributeInt("top", 190);
      splashColor_ = text.GetAttribute("color", "312F36");
    }
  }
  if (const xml::XmlElement wizards = element.GetChild("wizards"); wizards.IsValid()) {
    LoadWizards(wizards);
  }
  if (const xml::XmlElement plugins = element.GetChild("plugins"); plugins.IsValid()) {
    const xml::XmlNodeList children = plugins.GetChildNodes();
    for (int i = 0; i < children.GetCount(); ++i) {
      const xml::XmlElement plugin = children.GetItem(i);
      if (!plugin.IsValid()) continue;
      // The child's element name is not checked, and duplicates are kept. A plug-in without a uid
      // is recorded under uid 0.
      plugins_.push_back(SharedPtr<ProductPluginDescriptor>(new ProductPluginDescriptor{
          IntAttribute(plugin, "uid"), plugin.GetAttributeBool("isExperimental", false)}));
    }
  }
  return true;
}

// Picture names and the grouping method come from the text of child elements here, not from
// attributes as in Load.
void LumivaneProductInfo::LoadWizards(const xml::XmlElement& wizards) {
  if (const xml::XmlElement pages = wizards.GetChild("pages"); pages.IsValid()) LoadPages(pages);
  wizardHeaderImage_ = LoadImage(wizards.GetChildText("wizardHeaderImage", ""));
  wizardHeaderIcon_ = LoadImage(wizards.GetChildText("wizardHeaderIcon", ""));
  if (const xml::XmlElement creation = wizards.GetChild("wizardDeviceCreation"); creation.IsValid()) {
    const std::string method = creation.GetChildText("groupingMethod", "");
    if (method.empty() || EqualsIgnoringCase(method, "None")) {
      groupingMethod_ = kGroupingNone;
    } else if (EqualsIgnoringCase(method, "UseGroupDevicesByPhysicalType")) {
      groupingMethod_ = kGroupingByPhysicalType;
    } else {
      // Any other text is read as a number and stored without a range check: "2" gives 2, and a
      // word that is not a number gives 0, the same as kGroupingNone.
      groupingMethod_ = StrToInt(method, 0);
    }
  }
}

void LumivaneProductInfo::LoadPages(const xml::XmlElement& pages) {
  if (const xml::XmlElement welcome = pages.GetChild("wizardWelcomePage"); welcome.IsValid()) {
    // The display flag does not decide what is read: the welcome picture and the text keys are
    // taken even when the page is not to be shown, unlike the splash image in Load.
    welcomeShown_ = welcome.GetAttributeBool("display", false);
    welcomeImage_ = LoadImage(welcome.GetChildText("splashScreenImage", ""));
    welcomeHeader_.key = welcome.GetChildText("welcomeHeaderText", "");
    welcomeBody_.key = welcome.GetChildText("welcomeBodyText", "");
  }
  // A missing page yields an empty name, which LoadImage turns into a null picture, so the three
  // pages below need no checks of their own.
  const auto pageImage = [&](const char* page) {
    return LoadImage(pages.GetChild(page).IsValid() ? pages.GetChild(page).GetChildText("splashScreenImage", "")
                                                    : std::string());
  };
  summaryImage_ = pageImage("wizardSummaryPage");
  errorImage_ = pageImage("wizardErrorPage");
  finishImage_ = pageImage("wizardFinishPage");
  if (const xml::XmlElement page = pages.GetChild("wizardDeviceTypePage1"); page.IsValid()) {
    // Only keys are set for the page texts; the getters return the text half of each Phrase, which
    // stays empty until Localize.
    page1Header_.key = page.GetChildText("HeaderText", "");
    page1SubHeader_.key = page.GetChildText("SubHeaderText", "");
  }
  if (const xml::XmlElement page = pages.GetChild("wizardDeviceTypePage2"); page.IsValid()) {
    page2Header_.key = page.GetChildText("HeaderText", "");
    page2SubHeader_.key = page.GetChildText("SubHeaderText", "");
  }
  if (const xml::XmlElement page = pages.GetChild("wizardTargetNamePage"); page.IsValid()) {
    const std::string position = page.GetChildText("position", "");
    // Only "beforeSummary", in any case, sets the flag; an empty position, "first" and every other
    // text give false.
    targetNameBeforeSummary_ = !position.empty() && !EqualsIgnoringCase(position, "first") &&
                               EqualsIgnoringCase(position, "beforeSummary");
  }
}

// Keys and translations are kept apart, so this can run again after a change of language without
// reading the catalogue anew.
void LumivaneProductInfo::Localize(const ILanguageDataProvider* localizer) {
  description_ = Translate(localizer, descriptionKey_);
  welcomeHeader_.text = Translate(localizer, welcomeHeader_.key);
  welcomeBody_.text = Translate(localizer, welcomeBody_.key);
  // The list holds pointers because the loop has to write into the members themselves; a list of
  // Phrase values would hold copies. A phrase without a key keeps its present text, whereas the
  // three texts above become empty without one.
  for (Phrase* phrase : {&page1Header_, &page1SubHeader_, &page2Header_, &page2SubHeader_}) {
    if (!phrase->key.empty()) phrase->text = Translate(localizer, phrase->key);
  }
}

bool LumivaneProductInfo::IsAppliance() const { return EqualsIgnoringCase(name_, "ZOZ"); }

// The pointers are used unchecked because Load is the only place that adds to plugins_, and it
// adds newly created records.
bool LumivaneProductInfo::HasPlugin(int32_t uid) const {
  for (const SharedPtr<ProductPluginDescriptor>& plugin : plugins_) {
    if (plugin->uid == uid) return true;
  }
  return false;
}

// False can mean either "not experimental" or "not a plug-in of this product"; HasPlugin tells the
// two apart. With records (7, false) and (7, true) the answer for 7 is false, since the first one
// decides.
bool LumivaneProductInfo::IsPluginExperimental(int32_t uid) const {
  for (const SharedPtr<ProductPluginDescriptor>& plugin : plugins_) {
    if (plugin->uid == uid) return plugin->isExperimental;
  }
  return false;
}

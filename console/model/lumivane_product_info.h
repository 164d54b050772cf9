#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/memory/shared_ptr.h"
#include "foundation/values/persistence.h"
#include "foundation/values/ziz_port_number.h"
#include "platform/ui/images/image.h"

class ILanguageDataProvider;

// One entry of the product catalogue: how the console presents a server that runs this
// product (its description, server icons, splash image, wizard pictures and texts, device
// grouping), which device plug-ins of the storage service belong to it, its default ports and
// its version. Read from one product element of the catalogue (Load) and afterwards only read,
// except by Localize, which runs on the UI thread. Pictures are decoded from the console's own
// PNG resources by name (else its bitmap resources); a name that matches nothing leaves the
// picture null.
class LumivaneProductInfo : public ISerializable {
 public:
  // One plug-in of the product: the storage service's plug-in id and whether it is
  // experimental.
  struct ProductPluginDescriptor {
    int32_t uid = 0;
    bool isExperimental = false;
  };

  // Grouping methods of the device wizards.
  static constexpr int kGroupingNone = 0;
  static constexpr int kGroupingByPhysicalType = 1;

  LumivaneProductInfo() = default;
  ~LumivaneProductInfo() override = default;
  LumivaneProductInfo(const LumivaneProductInfo&) = delete;
  LumivaneProductInfo& operator=(const LumivaneProductInfo&) = delete;

  // Translates the description and welcome texts, and the device-type page texts whose keys are
  // given, through `localizer`, or the console's language when it is null.
  virtual void Localize(const ILanguageDataProvider* localizer);
  bool Save(const xml::XmlElement&) const override { return false; }
  // Resets every field and reads a product element; an invalid element (a comment) leaves the
  // entry without a name. A missing attribute or child leaves its field as reset.
  bool Load(const xml::XmlElement& element) override;

  const std::string& GetName() const { return name_; }
  const std::string& GetIdentificationString() const { return identification_; }
  const std::string& GetDescriptionKey() const { return descriptionKey_; }
  const std::string& GetDescription() const { return description_; }
  const std::string& GetSolutionID() const { return solutionId_; }
  const std::string& GetHelpFile() const { return helpFile_; }
  const std::string& GetHelpID() const { return helpId_; }
  const std::string& GetSmallIconName() const { return smallIconName_; }
  const ui::Image& GetLargeIcon() const { return largeIcon_; }
  const ui::Image& GetServerIconConnected() const { return serverIconConnected_; }
  const ui::Image& GetServerIconDisconnected() const { return serverIconDisconnected_; }
  bool IsSplashScreenDisplayedOnLogin() const { return splashOnLogin_; }
  const ui::Image& GetSplashScreenImage() const { return splashImage_; }
  const std::string& GetSplashScreenImageName() const { return splashImageName_; }
  int GetSplashTextLeft() const { return splashLeft_; }
  int GetSplashTextTop() const { return splashTop_; }
  const std::string& GetSplashTextColor() const { return splashColor_; }
  ZIZPortNumber GetDefaultControlPort() const { return controlPort_; }
  ZIZPortNumber GetDefaultBroadcastPort() const { return broadcastPort_; }
  int GetVersionMajor() const { return versionMajor_; }
  int GetVersionMinor() const { return versionMinor_; }
  const ui::Image& GetWizardHeaderImage() const { return wizardHeaderImage_; }
  const ui::Image& GetWizardHeaderIcon() const { return wizardHeaderIcon_; }
  bool IsWelcomePageDisplayed() const { return welcomeShown_; }
  const ui::Image& GetWelcomePageImage() const { return welcomeImage_; }
  const std::string& GetWelcomeHeaderText() const { return welcomeHeader_.text; }
  const std::string& GetWelcomeBodyText() const { return welcomeBody_.text; }
  const ui::Image& GetSummaryPageImage() const { return summaryImage_; }
  const ui::Image& GetErrorPageImage() const { return errorImage_; }
  const ui::Image& GetFinishPageImage() const { return finishImage_; }
  const std::string& GetDeviceTypePageHeaderText() const { return page1Header_.text; }
  const std::string& GetDeviceTypePageSubHeaderText() const { return page1SubHeader_.text; }
  const std::string& GetDeviceTypePage2HeaderText() const { return page2Header_.text; }
  const std::string& GetDeviceTypePage2SubHeaderText() const { return page2SubHeader_.text; }
  bool IsTargetNamePageBeforeSummary() const { return targetNameBeforeSummary_; }
  int GetDeviceGroupingMethod() const { return groupingMethod_; }
  const std::vector<SharedPtr<ProductPluginDescriptor>>& GetPlugins() const { return plugins_; }

  bool HasName() const { return !name_.empty(); }
  // The virtual storage appliance: the name is "ZOZ", ignoring case.
  bool IsAppliance() const;
  bool HasPlugin(int32_t uid) const;
  // The flag of the first plug-in record of that uid; false when none has it.
  bool IsPluginExperimental(int32_t uid) const;

 private:
  // A message key and its translation.
  struct Phrase {
    std::string key;
    std::string text;
  };

  // Every field as before reading.
  LumivaneProductInfo& operator=(LumivaneProductInfo&&) = default;
  void LoadWizards(const xml::XmlElement& wizards);
  void LoadPages(const xml::XmlElement& pages);

  std::string name_;
  std::string descriptionKey_;
  std::string description_;
  std::string identification_;
  std::string solutionId_;
  std::string smallIconName_;
  ui::Image largeIcon_;
  ui::Image serverIconConnected_;
  ui::Image serverIconDisconnected_;
  std::string helpFile_;
  std::string helpId_;
  ZIZPortNumber controlPort_;
  ZIZPortNumber broadcastPort_;
  int versionMajor_ = 0;
  int versionMinor_ = 0;
  std::string splashImageName_;
  ui::Image splashImage_;
  bool splashOnLogin_ = false;
  int splashLeft_ = 190;
  int splashTop_ = 90;
  std::string splashColor_ = "312F36";
  ui::Image wizardHeaderImage_;
  ui::Image wizardHeaderIcon_;
  bool welcomeShown_ = false;
  ui::Image welcomeImage_;
  Phrase welcomeHeader_;
  Phrase welcomeBody_;
  ui::Image summaryImage_;
  ui::Image errorImage_;
  ui::Image finishImage_;
  Phrase page1Header_;
  Phrase page1SubHeader_;
  Phrase page2Header_;
  Phrase page2SubHeader_;
  bool targetNameBeforeSummary_ = false;
  int groupingMethod_ = kGroupingNone;
  std::vector<SharedPtr<ProductPluginDescriptor>> plugins_;
};

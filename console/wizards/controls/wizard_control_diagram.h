#pragma once

#include <map>
#include <string>
#include <vector>

#include "console/wizards/controls/storage_diagram_markup.h"
#include "console/wizards/controls/wizard_page_control.h"
#include "foundation/memory/shared_ptr.h"
#include "foundation/values/ziz_nothing.h"

class MarkupStatic;

// The control of "diagram": for the storage behind the wizard's device, a title, a line "<free>
// free of <total>" and a bar whose filled part stands for the used space and the image file. The
// sizes come from the context parameters the description names ("diagramItems"), or, when none
// of them holds a value, from the server: the free space and the size of the disk that holds
// the device's image file, and the image's size from the device. A value set is a growth of the
// image in megabytes, which the bar then shows. It has no value of its own; the page's
// "DoRefresh" notification reads the sizes. User-interface thread; the server's two answers are
// waited for there.
class WizardControlDiagram : public WizardPageControl {
 public:
  static constexpr uint16_t kDiagramBaseId = 4020;
  static constexpr int kLastDiagramId = 4039;
  static constexpr int kDoRefreshEvent = 11;
  static constexpr int kDefaultHeight = 80;

  WizardControlDiagram();
  ~WizardControlDiagram() override;
  WizardControlDiagram& operator=(const WizardControlDiagram&) = delete;

  // The base reading, then "hostName" and the items of "diagramItems".
  bool Load(const xml::XmlElement& element) override;
  // Appends an empty "diagram" element.
  bool Save(const xml::XmlElement& element) const override;
  WizardPageControl* Clone() const override { return new WizardControlDiagram(*this); }
  bool PlaceOnPage(ControlRenderContext* context) override;
  // 7: draws again; 11: reads the sizes and draws them.
  bool HandleEvent(int code) override;
  // A growth in megabytes (a text that is no number is 0), drawn and raised as a change; "m" (any
  // case) only resets the growth.
  void SetValue(const std::string& text) override;
  bool IsValueChanged() const override { return false; }
  void LoadFromContext() override {}
  ZIZType* GetValueObject() override { return &value_; }
  void StoreWindowValue() override {}
  void ShowValue() override;

  // Reads the sizes from the named parameters, or from the server when none has a value, and
  // draws them without the growth.
  void LoadSizes();
  // Asks the server for the free space and the size of the disk of the device's image folder.
  void FetchSizes();
  // Draws the sizes with the growth.
  void UpdateDiagram();

  const StorageDiagramSizes& GetSizes() const { return sizes_; }
  uint64_t GetGrowth() const { return growth_; }
  const std::string& GetMarkupText() const { return markupText_; }
  const std::vector<std::string>& GetTitleKeys() const { return *titles_; }
  const std::map<std::string, std::string>& GetSizeParameters() const { return *sizeParameters_; }
  MarkupStatic* GetMarkupWindow() const { return markup_; }

 protected:
  WizardControlDiagram(const WizardControlDiagram& other);

 private:
  void BuildMarkup(const StorageDiagramSizes& sizes);
  std::string Title() const;

  ZIZNothing value_;
  MarkupStatic* markup_ = nullptr;
  std::string markupText_;
  SharedPtr<std::vector<std::string>> titles_;
  SharedPtr<std::map<std::string, std::string>> sizeParameters_;
  std::string hostParameter_;
  StorageDiagramSizes sizes_;
  uint64_t growth_ = 0;
};

// The image folder a device's image file lies in, as the server's browser names it: "My
// Computer\" followed by the folders between the file's first part and its name ("C:\images\x.img"
// gives "My Computer\C\images\": a drive stays as its letter); empty for an empty path.
std::string DiagramFolderOfImage(const std::string& file);

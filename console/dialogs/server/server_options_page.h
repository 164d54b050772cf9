#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "console/services/localization/localizable.h"
#include "foundation/memory/shared_ptr.h"
#include "platform/ui/wizard/property_page.h"

class Connection;
namespace ui {
class StaticText;
}

// One page of the server options dialog: rows of options, each a bold caption, a value control
// (a numeric edit box, a check box, or a folder box that browses the server) and a plain
// description under it, created when the page's window is made and laid out top-down. Rows are
// added before the page opens; a page never opened has no controls and gives no values. UI
// thread.
class ServerOptionsPage : public ui::PropertyPage, public ILocalizable {
 public:
  static constexpr int kTemplateId = 306;
  // Value control kinds.
  static constexpr int kNumeric = 1;
  static constexpr int kCheckBox = 2;
  static constexpr int kFolder = 4;
  // The first control ids of the captions, value controls and descriptions.
  static constexpr int kFirstCaptionId = 5100;
  static constexpr int kFirstValueId = 5200;
  static constexpr int kFirstDescriptionId = 5300;

  struct ServerOptionDescriptor {
    int id = 0;
    std::string description;
    std::string caption;
    int kind = 0;
    int captionControlId = 0;
    int descriptionControlId = 0;
    int valueControlId = 0;
    uint32_t minimum = 0;
    uint32_t maximum = 0;
    std::unique_ptr<ui::StaticText> descriptionControl;
    std::unique_ptr<ui::StaticText> captionControl;
    std::unique_ptr<ui::Window> valueControl;
    std::string value;
    bool oneLine = false;

    bool HasControls() const { return captionControlId != 0 || descriptionControlId != 0 || valueControlId != 0; }
  };

  ServerOptionsPage();
  ~ServerOptionsPage() override;

  void SetTitleKey(std::string key) { titleKey_ = std::move(key); }
  // The server whose folders the storage pool row browses.
  void SetConnection(SharedPtr<Connection> connection);
  // Appends a row; `value` is the option's text (the rotation period in hours).
  void AddOption(int id, std::string caption, std::string description, int kind, uint32_t minimum,
                 uint32_t maximum, std::string value, bool oneLine);
  bool HasOption(int id) const { return rowOf_.count(id) != 0; }

  // True when every numeric row's text, read as an unsigned number (empty as 0), lies in the
  // row's range. Otherwise false with the range error in `message` and `details` and the
  // first row outside its range in `failedControl` (its value control's id).
  bool Validate(std::string& message, std::string& details, int& failedControl) const;
  // The row's text: "yes"/"no" ("7"/"0" for the update check) from a check box, a numeric text
  // in plain decimal, other texts as typed; empty for a row without controls.
  std::string GetOptionValue(int id) const;
  // Every row's text under its identifier.
  void CollectValues(std::map<int, std::string>& values) const;

  // The tab title and the range error text.
  void Localize() override;

 protected:
  bool OnInitDialog() override;

 private:
  void CreateRowControls(ServerOptionDescriptor& row, int n);
  void ApplyFonts();
  void LayoutRows();

  std::string rangeError_;
  std::string titleKey_;
  std::vector<std::shared_ptr<ServerOptionDescriptor>> rows_;
  std::map<int, std::size_t> rowOf_;
  SharedPtr<Connection> connection_;
};

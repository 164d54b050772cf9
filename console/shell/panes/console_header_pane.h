#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "console/pages/controls/markup_static.h"
#include "console/services/localization/localizable.h"

namespace ui {
class Image;
class ImageManager;
}  // namespace ui

// The title block at the top of a page: an icon, the title in 18 points with a remark in
// brackets behind it, an optional caption line in 12 points above, and an optional grey line
// below. Every text is escaped on each rendering (the stored texts stay as set), so a server
// name shows exactly as it is. The pane's own image manager holds its icon under kIconNumber.
// UI thread; the page that places it owns it.
class ConsoleHeaderPane : public MarkupStatic, public ILocalizable {
 public:
  static constexpr int kIconNumber = 1001;
  static constexpr int kNoIcon = -1;

  ConsoleHeaderPane();
  ~ConsoleHeaderPane() override;

  // The title, and the remark when `remark` is not empty (else no remark).
  void SetHeaderText(const std::string& title, const std::string& remark);
  void SetTitle(const std::string& title) { title_ = title; }
  // A message key whose translation Localize makes the title.
  void SetTitleKey(const std::string& key) { titleKey_ = key; }
  void SetRemark(const std::string& remark) { remark_ = remark; }
  void SetCaptionLine(const std::string& caption) { captionLine_ = caption; }
  void ShowSeparator(bool show) { separator_ = show; }
  // The icon number the markup shows; kNoIcon for none.
  void SetIconNumber(int number) { iconNumber_ = number; }
  // Puts a picture into the pane's image manager under kIconNumber; a null picture changes
  // nothing.
  void SetIcon(const ui::Image& icon);

  // With a title key: the title becomes its translation. Does not render.
  void Localize() override;
  // Builds the markup and shows it; nothing without a window.
  virtual void Render();

  const std::string& title() const { return title_; }
  ui::ImageManager& images() { return *images_; }

 private:
  std::unique_ptr<ui::ImageManager> images_;
  std::string captionLine_;
  std::string title_;
  std::string titleKey_;
  std::string remark_;
  int iconNumber_ = kIconNumber;
  bool separator_ = false;
};

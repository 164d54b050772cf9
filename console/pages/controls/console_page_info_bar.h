#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/pages/controls/markup_static.h"
#include "console/shell/panes/console_progress_bar.h"
#include "foundation/memory/shared_ptr.h"

// A message bar for the top of a page: an icon for the kind of message, a bold title, a
// description and a row of links (hyperlinks whose tag is the link's name; the hosting page
// registers their click handler on context()). Title, description and link captions are given
// as texts or as message keys that Localize translates; every text is escaped before it enters
// the markup, so a server's text shows as written. UI thread; owned by the page that places it.
class ConsolePageInfoBar : public MarkupStatic, public ConsolePageControlEmbeded {
 public:
  static constexpr char kTypeName[] = "pageInfoBar";
  // Message kinds and their icons (anything else shows no picture).
  static constexpr int32_t kKindWarning = 0;
  static constexpr int32_t kKindAttention = 1;
  static constexpr int32_t kKindError = 2;

  // One link after the description.
  class InfoBarActionDescriptor {
   public:
    // `text` is the caption key when `isKey`, else the caption itself.
    InfoBarActionDescriptor(std::string name, const std::string& text, bool isKey);
    const std::string& GetName() const { return name_; }
    const std::string& GetCaption() const { return caption_; }
    // Translates the caption key, when there is one.
    void Localize();

   private:
    std::string name_;
    std::string caption_;
    std::string captionKey_;
    bool captionIsKey_;
  };

  ConsolePageInfoBar() = default;
  ~ConsolePageInfoBar() override { Destroy(); }

  // Keeps `kind`; with `textsAreKeys` the two texts replace the title and description keys
  // (translated at the next Localize), else the shown title and description. The other pair
  // stays as it was.
  void SetMessage(int32_t kind, const std::string& title, const std::string& description, bool textsAreKeys);
  void AddLink(const std::string& name, const std::string& text, bool isKey);
  void ClearLinks();
  using ui::Window::Show;
  // Translates, shows the window and renders.
  void Show();
  void Hide();

  // The title and description from their keys when they have one, and every keyed link caption.
  void Localize() override;
  // "<Page>…</Page>" around WriteMarkup's markup; nothing without a window.
  void Render() override;
  void WriteMarkup(std::string& markup) const override;
  // The bar shows no value: ignored.
  void SetValue(const std::string& value) override { (void)value; }
  std::string GetTypeName() const override { return kTypeName; }

  // The icon number of a message kind: 423, 425, 424, or 0 for none.
  static int IconOfKind(int32_t kind);
  const std::string& title() const { return title_; }
  const std::string& description() const { return description_; }
  int32_t kind() const { return kind_; }

 private:
  std::string titleKey_;
  std::string descriptionKey_;
  std::string title_;
  std::string description_;
  int32_t kind_ = kKindWarning;
  std::vector<SharedPtr<InfoBarActionDescriptor>> links_;
  std::string separator_ = "|";
};

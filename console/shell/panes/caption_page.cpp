/*
 * Shows a translated caption and the current item's display name in one header pane. Each change
 * of item or language stores its new value and then goes through ShowHeader, which rewrites both
 * texts and renders.
 */
#include "console/shell/panes/caption_page.h"

#include <algorithm>
#include <utility>

#include "console/controller/snapin_item.h"
#include "console/model/connection.h"
#include "console/model/device.h"
#include "console/model/group.h"
#include "console/model/target.h"
#include "console/shell/panes/pane_markup.h"

namespace {
constexpr int kHeaderId = 100;
constexpr int kHeaderHeight = 64;
}  // namespace

// caption_ is translated from the member captionKey_, since the parameter has been moved from;
// this relies on captionKey_ being declared before caption_.
CaptionPage::CaptionPage(int pageId, std::string captionKey, ui::Size minimumSize)
    : pageId_(pageId), captionKey_(std::move(captionKey)), minimumSize_(minimumSize),
      caption_(TranslatePaneText(captionKey_)) {
  header_.SetIconNumber(ConsoleHeaderPane::kNoIcon);
}

CaptionPage::~CaptionPage() { Destroy(); }

bool CaptionPage::Create(ui::Window* parent, int mode) {
  mode_ = mode;
  if (!ui::Window::Create(parent, pageId_, "ConsolePage", "", ui::Rect::FromSize(0, 0, 10, 10), 0)) return false;
  // A header that cannot be made does not fail the page: Create still returns true.
  if (header_.Create(this, kHeaderId, ui::Rect::FromSize(0, 0, 10, kHeaderHeight))) {
    ShowHeader();
  }
  return true;
}

void CaptionPage::SetItem(const SharedPtr<SnapinItem>& item, const SharedPtr<SnapinItem>&, bool) {
  item_ = item;
  ShowHeader();
}

void CaptionPage::UpdateItem(const SharedPtr<SnapinItem>& item) {
  // An empty item means a refresh of the one already shown, whereas SetItem takes an empty item
  // and blanks the name.
  if (item.Get() != nullptr) item_ = item;
  ShowHeader();
}

void CaptionPage::Localize() {
  caption_ = TranslatePaneText(captionKey_);
  ShowHeader();
}

void CaptionPage::OnSize(int width, int height) {
  // The header fills the page: what it does not draw shows the window colour.
  header_.Move(ui::Rect::FromSize(0, 0, width, std::max(height, kHeaderHeight)));
  header_.Render();
}

void CaptionPage::ShowHeader() {
  header_.SetCaptionLine(caption_);
  header_.SetHeaderText(item_.Get() != nullptr ? item_->GetDisplayName() : std::string(), "");
  header_.Render();
}

#include "platform/ui/wizard/property_sheet.h"

#include <QColor>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QImage>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QTabBar>
#include <QToolButton>
#include <QWidget>

#include <algorithm>
#include <optional>

#include "platform/ui/controls/button.h"
#include "platform/ui/dialog/template_registry.h"
#include "platform/ui/images/native.h"
#include "platform/ui/window/native.h"

namespace ui {

namespace {

// Pixel layout of the frame.
constexpr int kWizard97HeaderHeight = 58;
constexpr int kAeroHeaderHeight = 44;
constexpr int kAeroBackMinimumWidth = 32;
constexpr int kAeroTitleGap = 8;
constexpr int kTabBarHeight = 28;
constexpr int kButtonRowHeight = 42;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 24;
constexpr int kButtonGap = 6;
constexpr int kMargin = 10;
constexpr int kMinimumPageWidth = 320;
constexpr int kMinimumPageHeight = 160;

DialogTemplate SheetTemplate(std::string_view caption) {
  DialogTemplate frame;
  frame.caption = std::string(caption);
  frame.width = 1;
  frame.height = 1;
  return frame;
}

// The mean luminance (0 to 255) of what `picture`, stretched over `shown`, puts under `text`;
// nullopt when the picture covers less than half of the text's place (the band's white is
// behind it then).
std::optional<int> LuminanceUnder(const QPixmap& picture, const QRect& shown, const QRect& text) {
  const QRect covered = shown.intersected(text);
  if (picture.isNull() || shown.isEmpty() || text.isEmpty() ||
      2 * static_cast<long>(covered.width()) * covered.height() < static_cast<long>(text.width()) * text.height()) {
    return std::nullopt;
  }
  const QImage image = picture.toImage();
  // The covered part in the picture's own pixels, at least one of them.
  const double sx = static_cast<double>(image.width()) / shown.width();
  const double sy = static_cast<double>(image.height()) / shown.height();
  const int left = std::clamp(static_cast<int>((covered.left() - shown.left()) * sx), 0, image.width() - 1);
  const int top = std::clamp(static_cast<int>((covered.top() - shown.top()) * sy), 0, image.height() - 1);
  const int right = std::clamp(static_cast<int>((covered.right() + 1 - shown.left()) * sx), left + 1, image.width());
  const int bottom = std::clamp(static_cast<int>((covered.bottom() + 1 - shown.top()) * sy), top + 1, image.height());
  long sum = 0;
  long count = 0;
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      const QColor pixel = image.pixelColor(x, y);
      // Transparent parts show the band's white.
      const double alpha = pixel.alphaF();
      const double luminance = 0.299 * pixel.red() + 0.587 * pixel.green() + 0.114 * pixel.blue();
      sum += static_cast<long>(alpha * luminance + (1.0 - alpha) * 255.0);
      ++count;
    }
  }
  return static_cast<int>(sum / count);
}

// Text that reads on its background: white on a dark one, black otherwise.
QColor TextColorOn(std::optional<int> luminance) {
  constexpr int kDarkBelow = 140;
  return luminance && *luminance < kDarkBelow ? QColor(Qt::white) : QColor(Qt::black);
}

void SetTextColor(QLabel* label, const QColor& color) {
  // Only a change touches the palette: setting it repaints the label.
  if (label->palette().color(QPalette::WindowText) == color) return;
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
  // White letters over a busy picture keep a dark edge, so that its light parts do not swallow
  // them.
  if (color == QColor(Qt::white)) {
    auto* shadow = new QGraphicsDropShadowEffect(label);
    shadow->setColor(QColor(0, 0, 0, 200));
    shadow->setBlurRadius(3);
    shadow->setOffset(1, 1);
    label->setGraphicsEffect(shadow);
  } else {
    label->setGraphicsEffect(nullptr);
  }
}

Size PageSize(int template_id) {
  const auto page = DialogTemplateRegistry::Instance().Find(template_id);
  if (!page) return {kMinimumPageWidth, kMinimumPageHeight};
  const Rect pixels = DialogUnitsToPixels({0, 0, page->width, page->height}, BaseUnitsOfFont(page->font_name, page->font_size));
  return {pixels.Width(), pixels.Height()};
}

}  // namespace

struct PropertySheet::Frame {
  uint32_t flags = 0;
  int start_page = 0;
  std::vector<PropertyPage*> pages;
  int active = -1;
  uint32_t wizard_buttons = pswizb::kBack | pswizb::kNext;
  uint32_t enabled_buttons = pswizb::kBack | pswizb::kNext | pswizb::kFinish | pswizb::kCancel;
  std::string finish_text;
  std::vector<int> hidden_buttons;  // buttons the sheet's owner took away
  QPixmap header_image;
  Image header_icon;
  HeaderImageFit header_fit = HeaderImageFit::kCorner;
  int header_picture_height = 0;  // 0: the band's height
  QPixmap watermark;
  // Built in OnInitDialog.
  QWidget* header = nullptr;
  QLabel* header_title = nullptr;
  QLabel* header_subtitle = nullptr;
  QLabel* header_picture = nullptr;
  QLabel* watermark_label = nullptr;
  QTabBar* tabs = nullptr;
  QFrame* separator = nullptr;
  QWidget* page_area = nullptr;
  Size page_size;
  std::vector<std::unique_ptr<Button>> buttons;
  bool caption_help = false;
  QToolButton* caption_help_button = nullptr;
  bool built = false;
};

PropertySheet::PropertySheet(std::string_view caption, Window* parent, int start_page)
    : Dialog(SheetTemplate(caption), parent), frame_(std::make_unique<Frame>()) {
  frame_->start_page = start_page;
}

PropertySheet::~PropertySheet() {
  for (PropertyPage* page : frame_->pages) page->sheet_ = nullptr;
  Destroy();
}

uint32_t PropertySheet::header_flags() const { return frame_->flags; }
void PropertySheet::SetHeaderFlags(uint32_t flags) { frame_->flags = flags; }
void PropertySheet::SetWizardMode() { frame_->flags |= psh::kWizard; }
bool PropertySheet::IsWizard() const { return (frame_->flags & (psh::kWizard | psh::kWizard97 | psh::kAeroWizard)) != 0; }
bool PropertySheet::IsAeroWizard() const { return (frame_->flags & psh::kAeroWizard) != 0; }

void PropertySheet::AddPage(PropertyPage* page) {
  if (page == nullptr || GetPageIndex(page) >= 0) return;
  page->sheet_ = this;
  frame_->pages.push_back(page);
  if (frame_->built) {
    if (frame_->tabs != nullptr) frame_->tabs->addTab(QString::fromStdString(page->title()));
    UpdateLayout();
    RefreshButtons();
  }
}

bool PropertySheet::RemovePage(int index) {
  Frame& f = *frame_;
  if (index < 0 || index >= GetPageCount()) return false;
  PropertyPage* page = f.pages[index];
  const bool was_active = index == f.active;
  page->Destroy();
  page->sheet_ = nullptr;
  f.pages.erase(f.pages.begin() + index);
  if (f.tabs != nullptr) f.tabs->removeTab(index);
  if (was_active) {
    f.active = -1;
    const int next = std::min(index, GetPageCount() - 1);
    if (next >= 0 && !Activate(next, +1)) Activate(next, -1);
  } else if (f.active > index) {
    --f.active;
  }
  RefreshButtons();
  return true;
}

bool PropertySheet::RemovePage(PropertyPage* page) { return RemovePage(GetPageIndex(page)); }

void PropertySheet::ForgetPage(PropertyPage* page) {
  const int index = GetPageIndex(page);
  if (index < 0) return;
  frame_->pages.erase(frame_->pages.begin() + index);
  if (frame_->active == index) frame_->active = -1;
  if (frame_->active > index) --frame_->active;
}

int PropertySheet::GetPageCount() const { return static_cast<int>(frame_->pages.size()); }

PropertyPage* PropertySheet::GetPage(int index) const {
  return index >= 0 && index < GetPageCount() ? frame_->pages[index] : nullptr;
}

int PropertySheet::GetPageIndex(const PropertyPage* page) const {
  const auto found = std::find(frame_->pages.begin(), frame_->pages.end(), page);
  return found == frame_->pages.end() ? -1 : static_cast<int>(found - frame_->pages.begin());
}

int PropertySheet::FindPageByTemplate(int template_id) const {
  for (int i = 0; i < GetPageCount(); ++i) {
    if (frame_->pages[i]->template_id() == template_id) return i;
  }
  return -1;
}

PropertyPage* PropertySheet::GetActivePage() const { return GetPage(frame_->active); }
int PropertySheet::GetActiveIndex() const { return frame_->active; }

void PropertySheet::SetStartPage(int index) { frame_->start_page = index; }

bool PropertySheet::SetActivePage(int index) {
  if (index < 0 || index >= GetPageCount() || index == frame_->active) return false;
  PropertyPage* current = GetActivePage();
  if (current != nullptr && !current->OnKillActive()) return false;
  const int previous = frame_->active;
  if (Activate(index, index > previous ? +1 : -1)) return true;
  if (previous >= 0) Activate(previous, 0);
  return false;
}

bool PropertySheet::SetActivePage(PropertyPage* page) { return SetActivePage(GetPageIndex(page)); }

void PropertySheet::SetWizardButtons(uint32_t flags) {
  frame_->wizard_buttons = flags;
  RefreshButtons();
}

uint32_t PropertySheet::wizard_buttons() const { return frame_->wizard_buttons; }

void PropertySheet::EnableWizardButtons(uint32_t buttons, uint32_t enabled) {
  frame_->enabled_buttons = (frame_->enabled_buttons & ~buttons) | (enabled & buttons);
  RefreshButtons();
}

void PropertySheet::SetButtonText(uint32_t button, std::string_view text) {
  const std::pair<uint32_t, int> ids[] = {{pswizb::kBack, sheet_id::kWizardBack},
                                          {pswizb::kNext, sheet_id::kWizardNext},
                                          {pswizb::kFinish, sheet_id::kWizardFinish},
                                          {pswizb::kCancel, id::kCancel}};
  for (const auto& [bit, control_id] : ids) {
    if ((button & bit) != 0) SetDlgItemText(control_id, text);
  }
}

void PropertySheet::SetFinishText(std::string_view text) {
  frame_->finish_text = std::string(text);
  SetDlgItemText(sheet_id::kWizardFinish, text);
  RefreshButtons();
}

bool PropertySheet::PressButton(int button) {
  const int ids[] = {sheet_id::kWizardBack, sheet_id::kWizardNext, sheet_id::kWizardFinish, id::kOk,
                     sheet_id::kApplyNow,   id::kCancel,          sheet_id::kHelp};
  if (button < 0 || button > psbtn::kHelp) return false;
  Window* control = GetDlgItem(ids[button]);
  if (control == nullptr || !control->IsEnabled() || native::WidgetOf(*control)->isHidden()) return false;
  return Dialog::PressButton(ids[button]);
}

bool PropertySheet::AttachCaptionHelpButton() {
  if (!IsAeroWizard() || frame_->caption_help) return false;
  frame_->caption_help = true;
  RefreshButtons();
  return true;
}

bool PropertySheet::HasCaptionHelpButton() const { return frame_->caption_help; }

bool PropertySheet::PressCaptionHelpButton() {
  QToolButton* button = frame_->caption_help_button;
  if (button == nullptr || button->isHidden()) return false;
  button->click();
  return true;
}

bool PropertySheet::SetHeaderImage(std::span<const uint8_t> image, HeaderImageFit fit) {
  QPixmap picture;
  if (!picture.loadFromData(image.data(), static_cast<uint>(image.size()))) return false;
  frame_->header_image = picture;
  frame_->header_fit = fit;
  frame_->flags |= psh::kHeader;
  RefreshHeader();
  return true;
}

bool PropertySheet::SetHeaderImage(const Image& image, HeaderImageFit fit) {
  if (image.IsNull()) return false;
  frame_->header_image = QPixmap::fromImage(native::PixelsOf(image));
  frame_->header_fit = fit;
  frame_->flags |= psh::kHeader;
  RefreshHeader();
  return true;
}

void PropertySheet::SetHeaderPictureHeight(int height) {
  frame_->header_picture_height = std::max(height, 0);
  if (frame_->built) UpdateLayout();
}

int PropertySheet::GetShownHeaderPictureHeight() const {
  const Frame& f = *frame_;
  if (!f.built || f.header_image.isNull() || f.header_fit != HeaderImageFit::kStretchBand || !f.header->isVisible()) {
    return 0;
  }
  return f.header_picture->height();
}

int PropertySheet::GetHeaderImageHeight() const { return frame_->header_image.isNull() ? 0 : frame_->header_image.height(); }

bool PropertySheet::SetHeaderIcon(const Image& icon) {
  if (icon.IsNull()) return false;
  frame_->header_icon = icon;
  RefreshHeader();
  return true;
}

const Image& PropertySheet::GetHeaderIcon() const { return frame_->header_icon; }

bool PropertySheet::HasHeaderImage() const { return !frame_->header_image.isNull(); }

bool PropertySheet::SetWatermark(std::span<const uint8_t> image) {
  QPixmap picture;
  if (!picture.loadFromData(image.data(), static_cast<uint>(image.size()))) return false;
  frame_->watermark = picture;
  frame_->flags |= psh::kWatermark;
  RefreshHeader();
  return true;
}

bool PropertySheet::IsHeaderShown() const { return frame_->header != nullptr && !frame_->header->isHidden(); }
std::string PropertySheet::ShownHeaderTitle() const {
  return IsHeaderShown() ? frame_->header_title->text().toStdString() : std::string();
}
Rect PropertySheet::ShownHeaderTitleRect() const {
  if (!IsHeaderShown()) return {};
  const QRect at = frame_->header_title->geometry();
  return Rect::FromSize(at.x(), at.y(), at.width(), at.height());
}
std::string PropertySheet::ShownHeaderSubtitle() const {
  return IsHeaderShown() && !frame_->header_subtitle->isHidden() ? frame_->header_subtitle->text().toStdString()
                                                                  : std::string();
}

bool PropertySheet::OnInitDialog() {
  Frame& f = *frame_;
  QWidget* widget = native::WidgetOf(*this);
  f.header = new QWidget(widget);
  f.header->setAutoFillBackground(true);
  QPalette white = f.header->palette();
  white.setColor(QPalette::Window, Qt::white);
  f.header->setPalette(white);
  f.header_title = new QLabel(f.header);
  QFont bold = f.header_title->font();
  bold.setBold(true);
  if (IsAeroWizard()) bold.setPointSizeF(bold.pointSizeF() * 1.25);
  f.header_title->setFont(bold);
  f.header_subtitle = new QLabel(f.header);
  f.header_subtitle->setWordWrap(true);
  f.header_picture = new QLabel(f.header);
  f.caption_help_button = new QToolButton(f.header);
  f.caption_help_button->setText("?");
  f.caption_help_button->hide();
  QObject::connect(f.caption_help_button, &QToolButton::clicked, native::CallbackContext(*this), [this] {
    WindowProc(msg::kCommand, MakeParam(sheet_id::kHelp, cmd::kButtonClicked), 0);
  });
  f.watermark_label = new QLabel(widget);
  f.watermark_label->hide();
  f.page_area = new QWidget(widget);
  if (!IsWizard()) {
    f.tabs = new QTabBar(widget);
    for (PropertyPage* page : f.pages) f.tabs->addTab(QString::fromStdString(page->title()));
    QObject::connect(f.tabs, &QTabBar::tabBarClicked, native::CallbackContext(*this), [this](int index) {
      SetActivePage(index);
      if (frame_->tabs != nullptr) frame_->tabs->setCurrentIndex(frame_->active);
    });
  }
  f.separator = new QFrame(widget);
  f.separator->setFrameShape(QFrame::HLine);
  f.separator->setFrameShadow(QFrame::Sunken);

  struct ButtonSpec {
    int id;
    const char* text;
  };
  std::vector<ButtonSpec> specs;
  if (IsWizard()) {
    specs = {{sheet_id::kWizardBack, "< &Back"}, {sheet_id::kWizardNext, "&Next >"},
             {sheet_id::kWizardFinish, "Finish"}, {id::kCancel, "Cancel"}, {sheet_id::kHelp, "&Help"}};
  } else {
    specs = {{id::kOk, "OK"}, {id::kCancel, "Cancel"}, {sheet_id::kApplyNow, "&Apply"}, {sheet_id::kHelp, "&Help"}};
  }
  for (const ButtonSpec& wanted : specs) {
    auto button = std::make_unique<Button>();
    button->Create(this, wanted.id, wanted.text, Rect::FromSize(0, 0, kButtonWidth, kButtonHeight), cs::kTabStop);
    f.buttons.push_back(std::move(button));
  }
  // Pages become children of the sheet, inside the page area.
  native::SetClient(*this, f.page_area);
  f.built = true;
  UpdateLayout();
  const int start = std::clamp(f.start_page, 0, std::max(0, GetPageCount() - 1));
  if (GetPageCount() > 0) Activate(start, +1);
  RefreshButtons();
  return false;
}

void PropertySheet::OnDestroy() {
  Frame& f = *frame_;
  // The buttons are children of the window; the raw widgets below go with its widget.
  f.buttons.clear();
  f.header = nullptr;
  f.header_title = nullptr;
  f.header_subtitle = nullptr;
  f.header_picture = nullptr;
  f.watermark_label = nullptr;
  f.tabs = nullptr;
  f.separator = nullptr;
  f.page_area = nullptr;
  f.caption_help_button = nullptr;
  f.built = false;
  f.active = -1;
  Dialog::OnDestroy();
}

void PropertySheet::UpdateLayout() {
  Frame& f = *frame_;
  if (!f.built) return;
  Size size{kMinimumPageWidth, kMinimumPageHeight};
  for (PropertyPage* page : f.pages) {
    const Size page_size = PageSize(page->template_id());
    size.width = std::max(size.width, page_size.width);
    size.height = std::max(size.height, page_size.height);
  }
  f.page_size = size;
  const PropertyPage* active = GetActivePage();
  const bool header_band = IsWizard() && (IsAeroWizard() || (f.flags & psh::kWizard97) != 0);
  const int header_height = header_band ? (IsAeroWizard() ? kAeroHeaderHeight : kWizard97HeaderHeight) : 0;
  const int tabs_height = f.tabs != nullptr ? kTabBarHeight : 0;
  QWidget* widget = native::WidgetOf(*this);
  // Never smaller than it was made (an Aero wizard's pages ask for its fixed size).
  const int width = std::max(size.width + 2 * kMargin * (IsWizard() ? 0 : 1), widget->width());
  const int height = std::max(header_height + tabs_height + size.height + kButtonRowHeight, widget->height());
  size = {width - 2 * kMargin * (IsWizard() ? 0 : 1), height - header_height - tabs_height - kButtonRowHeight};
  f.page_size = size;
  widget->setFixedSize(width, height);

  f.header->setGeometry(0, 0, width, header_height);
  const bool aero = IsAeroWizard();
  // An Aero wizard's Back sits at the header's left, as wide as its text needs: the title
  // begins after it.
  int back_width = 0;
  for (const auto& button : f.buttons) {
    if (aero && button->id() == sheet_id::kWizardBack) {
      back_width = std::max(kAeroBackMinimumWidth, native::WidgetOf(*button)->sizeHint().width());
    }
  }
  const int text_left = aero ? kMargin + back_width + kAeroTitleGap : kMargin + 10;
  f.header_title->setGeometry(text_left, aero ? 10 : 8, width - text_left - 70, 20);
  f.header_subtitle->setGeometry(text_left + 10, 28, width - text_left - 90, 26);
  if (f.header_fit == HeaderImageFit::kStretchBand) {
    const int picture = f.header_picture_height > 0 ? std::min(f.header_picture_height, header_height) : header_height;
    f.header_picture->setGeometry(0, 0, width, picture);
    f.header_picture->lower();
  } else {
    f.header_picture->setGeometry(width - 60, 3, 52, 52);
  }
  // The texts take the colour that reads on what lies under them.
  const bool under_picture = f.header_fit == HeaderImageFit::kStretchBand && !f.header_image.isNull();
  const QColor title_color = TextColorOn(
      under_picture ? LuminanceUnder(f.header_image, f.header_picture->geometry(), f.header_title->geometry()) : std::nullopt);
  SetTextColor(f.header_title, title_color);
  const QColor subtitle_color = TextColorOn(
      under_picture ? LuminanceUnder(f.header_image, f.header_picture->geometry(), f.header_subtitle->geometry())
                    : std::nullopt);
  SetTextColor(f.header_subtitle, subtitle_color);
  f.caption_help_button->setGeometry(width - 34, 8, 26, 26);
  if (f.tabs != nullptr) f.tabs->setGeometry(kMargin, 4, width - 2 * kMargin, kTabBarHeight - 4);
  // An Aero wizard's band holds its Back button: no page covers it.
  const bool exterior = active != nullptr && active->HidesHeader() && !aero;
  const int page_top = (exterior ? 0 : header_height) + tabs_height;
  const int page_height = exterior ? size.height + header_height : size.height;
  f.page_area->setGeometry(IsWizard() ? 0 : kMargin, page_top, size.width, page_height);
  f.watermark_label->setGeometry(0, 0, 164, page_height);
  f.separator->setGeometry(0, height - kButtonRowHeight, width, 2);

  // Buttons from the right edge: wizards [Back][Next|Finish] [Cancel] [Help], property sheets
  // [OK] [Cancel] [Apply] [Help]; an Aero wizard's Back sits in the header.
  int x = width - kMargin;
  const int y = height - kButtonRowHeight + (kButtonRowHeight - kButtonHeight) / 2 + 1;
  for (auto it = f.buttons.rbegin(); it != f.buttons.rend(); ++it) {
    Button& button = **it;
    if (native::WidgetOf(button)->isHidden()) continue;
    if (aero && button.id() == sheet_id::kWizardBack) {
      button.Move(Rect::FromSize(kMargin, (header_height - kButtonHeight) / 2, back_width, kButtonHeight));
      continue;
    }
    x -= kButtonWidth;
    button.Move(Rect::FromSize(x, y, kButtonWidth, kButtonHeight));
    x -= (button.id() == sheet_id::kWizardNext || button.id() == sheet_id::kWizardFinish) && IsWizard() ? 0 : kButtonGap;
  }
}

void PropertySheet::RefreshHeader() {
  Frame& f = *frame_;
  if (!f.built) return;
  const PropertyPage* page = GetActivePage();
  const bool band = IsWizard() && (IsAeroWizard() || (f.flags & psh::kWizard97) != 0);
  // An Aero wizard keeps its band (its Back button and the page's title) for every page.
  const bool exterior = page != nullptr && page->HidesHeader() && !IsAeroWizard();
  f.header->setVisible(band && !exterior);
  f.header_title->setText(page == nullptr ? QString() : QString::fromStdString(page->header_title()));
  f.header_subtitle->setText(page == nullptr ? QString() : QString::fromStdString(page->header_subtitle()));
  f.header_subtitle->setVisible(!IsAeroWizard() && page != nullptr && !page->header_subtitle().empty());
  const bool stretch = f.header_fit == HeaderImageFit::kStretchBand;
  f.header_picture->setScaledContents(stretch);  // a stretched picture follows the band's size
  if (f.header_image.isNull()) {
    f.header_picture->setPixmap(QPixmap());
  } else {
    f.header_picture->setPixmap(stretch ? f.header_image : f.header_image.scaled(52, 52, Qt::KeepAspectRatio));
  }
  f.watermark_label->setVisible(exterior && !f.watermark.isNull());
  if (!f.watermark.isNull()) {
    f.watermark_label->setPixmap((f.flags & psh::kStretchWatermark) != 0
                                     ? f.watermark.scaled(f.watermark_label->size())
                                     : f.watermark);
    f.watermark_label->lower();
  }
  const std::string caption = page != nullptr && (page->flags() & psp::kUseTitle) != 0 && !page->title().empty()
                                  ? page->title()
                                  : dialog_template().caption;
  native::WidgetOf(*this)->setWindowTitle(QString::fromStdString(caption));
  if (!f.header_icon.IsNull()) {
    native::WidgetOf(*this)->setWindowIcon(QIcon(QPixmap::fromImage(native::PixelsOf(f.header_icon))));
  }
  UpdateLayout();
}

void PropertySheet::HideButton(int control_id) {
  frame_->hidden_buttons.push_back(control_id);
  RefreshButtons();
}

void PropertySheet::RefreshButtons() {
  Frame& f = *frame_;
  if (!f.built) return;
  auto show = [&](int id, bool visible, bool enabled) {
    if (Window* button = GetDlgItem(id)) {
      const bool hidden = std::find(f.hidden_buttons.begin(), f.hidden_buttons.end(), id) != f.hidden_buttons.end();
      native::WidgetOf(*button)->setVisible(visible && !hidden);
      button->Enable(enabled);
    }
  };
  const PropertyPage* page = GetActivePage();
  const bool help = (f.flags & psh::kHasHelp) != 0 || (page != nullptr && (page->flags() & psp::kHasHelp) != 0);
  show(sheet_id::kHelp, help && !f.caption_help, true);
  if (f.caption_help_button != nullptr) f.caption_help_button->setVisible(f.caption_help);
  if (IsWizard()) {
    const uint32_t offered = f.wizard_buttons;
    const uint32_t enabled = f.enabled_buttons;
    const bool finish_text = !f.finish_text.empty();
    const bool finish = finish_text || (offered & (pswizb::kFinish | pswizb::kDisabledFinish)) != 0;
    show(sheet_id::kWizardBack, !finish_text, (offered & pswizb::kBack) != 0 && (enabled & pswizb::kBack) != 0);
    show(sheet_id::kWizardNext, !finish, (offered & pswizb::kNext) != 0 && (enabled & pswizb::kNext) != 0);
    show(sheet_id::kWizardFinish, finish,
         (finish_text || (offered & pswizb::kFinish) != 0) && (enabled & pswizb::kFinish) != 0);
    show(id::kCancel, true, (enabled & pswizb::kCancel) != 0);
    SetDefID(finish ? sheet_id::kWizardFinish : sheet_id::kWizardNext);
  } else {
    const bool modified = std::any_of(f.pages.begin(), f.pages.end(), [](const PropertyPage* p) { return p->IsModified(); });
    show(id::kOk, true, true);
    show(id::kCancel, true, true);
    show(sheet_id::kApplyNow, (f.flags & psh::kNoApplyNow) == 0, modified);
    SetDefID(id::kOk);
  }
  UpdateLayout();
}

bool PropertySheet::Activate(int index, int direction) {
  Frame& f = *frame_;
  for (int i = index; i >= 0 && i < GetPageCount(); i += direction) {
    PropertyPage* page = f.pages[i];
    if (!page->IsCreated()) {
      page->CreateAsChild(this, {0, 0});
      if (!page->IsCreated()) return false;
      native::WidgetOf(*page)->hide();
    }
    if (page->OnSetActive()) {
      // OnSetActive may have removed pages; find the page again.
      const int now = GetPageIndex(page);
      if (now < 0) return false;
      PropertyPage* previous = GetActivePage();
      if (previous != nullptr && previous != page && previous->IsCreated()) native::WidgetOf(*previous)->hide();
      f.active = now;
      native::WidgetOf(*page)->show();
      if (f.tabs != nullptr) f.tabs->setCurrentIndex(now);
      RefreshHeader();
      RefreshButtons();
      // A wizard page opens on its first field, not on the sheet's buttons made before it.
      if (IsWizard()) page->FocusFirstTabStop();
      return true;
    }
    if (direction == 0) break;
  }
  return false;
}

void PropertySheet::Navigate(int direction) {
  PropertyPage* current = GetActivePage();
  if (current == nullptr) return;
  const int step = direction > 0 ? current->OnWizardNext() : current->OnWizardBack();
  if (step == -1) return;
  const int from = GetPageIndex(current);  // the handler may have changed the page list
  const int target = step == 0 ? from + direction : FindPageByTemplate(step);
  if (from < 0 || target < 0 || target >= GetPageCount()) return;
  if (!current->OnKillActive()) return;
  if (!Activate(target, direction > 0 ? +1 : -1)) Activate(GetPageIndex(current), 0);
}

void PropertySheet::Finish() {
  PropertyPage* current = GetActivePage();
  if (current != nullptr && !current->OnWizardFinish()) return;
  EndDialog(sheet_id::kWizardFinish);
}

void PropertySheet::CancelSheet() {
  PropertyPage* current = GetActivePage();
  if (current != nullptr && !current->OnQueryCancel()) return;
  for (PropertyPage* page : frame_->pages) {
    if (page->IsCreated()) page->OnReset();
  }
  EndDialog(id::kCancel);
}

bool PropertySheet::ApplyAll() {
  PropertyPage* current = GetActivePage();
  if (current != nullptr && !current->OnKillActive()) return false;
  for (int i = 0; i < GetPageCount(); ++i) {
    PropertyPage* page = frame_->pages[i];
    if (page->IsCreated() && !page->OnApply()) {
      SetActivePage(i);
      return false;
    }
  }
  RefreshButtons();
  return true;
}

bool PropertySheet::OnCommand(int id, int code, Window* control) {
  if (code != cmd::kButtonClicked) return Dialog::OnCommand(id, code, control);
  switch (id) {
    case sheet_id::kWizardBack:
      Navigate(-1);
      return true;
    case sheet_id::kWizardNext:
      Navigate(+1);
      return true;
    case sheet_id::kWizardFinish:
      Finish();
      return true;
    case id::kCancel:
      CancelSheet();
      return true;
    case id::kOk:
      if (IsWizard()) return true;
      if (ApplyAll()) EndDialog(id::kOk);
      return true;
    case sheet_id::kApplyNow:
      ApplyAll();
      return true;
    case sheet_id::kHelp:
      OnHelpCommand();
      return true;
    default:
      return Dialog::OnCommand(id, code, control);
  }
}

void PropertySheet::OnHelpCommand() {
  if (PropertyPage* page = GetActivePage()) page->OnHelp();
}

intptr_t PropertySheet::WindowProc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  switch (message) {
    case psm::kSetWizardButtons:
      SetWizardButtons(static_cast<uint32_t>(lparam));
      return 0;
    case psm::kEnableWizardButtons:
      EnableWizardButtons(static_cast<uint32_t>(lparam), static_cast<uint32_t>(wparam));
      return 0;
    case psm::kPressButton:
      PressButton(static_cast<int>(wparam));
      return 0;
    case psm::kSetCurSel:
      return SetActivePage(static_cast<int>(wparam)) ? 1 : 0;
    default:
      return Dialog::WindowProc(message, wparam, lparam);
  }
}

}  // namespace ui

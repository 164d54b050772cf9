#include "platform/ui/property_grid/property_grid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProxyStyle>
#include <QRegularExpressionValidator>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "platform/ui/app/qt_text.h"
#include "platform/ui/window/native.h"

namespace ui {

namespace {
constexpr int kItemRole = Qt::UserRole + 1;

// The kit's mask characters in the toolkit's input-mask language.
QString InputMaskOf(std::string_view mask) {
  QString out;
  for (const char c : mask) {
    switch (c) {
      case '0': out += '9'; break;
      case '9': out += '0'; break;
      case 'A': out += 'N'; break;
      case 'L': out += 'A'; break;
      default:
        out += '\\';
        out += QChar::fromLatin1(c);
    }
  }
  return out;
}

// Shows a password as '*' characters, as the grid always has.
class StarPasswordStyle : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget, QStyleHintReturn* data) const override {
    if (hint == QStyle::SH_LineEdit_PasswordCharacter) return '*';
    return QProxyStyle::styleHint(hint, option, widget, data);
  }
};

struct GridWidgets {
  QTreeWidget* tree = nullptr;
  QLabel* description = nullptr;
};

GridWidgets WidgetsOf(const PropertyGrid& grid) {
  QWidget* container = native::WidgetOf(grid);
  if (container == nullptr) return {};
  return {container->findChild<QTreeWidget*>(), container->findChild<QLabel*>(QStringLiteral("description"))};
}

PropertyItem* ItemOf(const QTreeWidgetItem* row) {
  return row == nullptr ? nullptr : static_cast<PropertyItem*>(row->data(0, kItemRole).value<void*>());
}
}  // namespace

// A choice's box: a value that none of its choices holds is shown as the value itself. Not
// file-local, since PropertyItem::Native holds one: g++ warns of a file-local type inside a named
// one wherever this file is compiled inside another (a unity build).
class PropertyChoiceCombo : public QComboBox {
 public:
  QString unlisted;

 protected:
  void paintEvent(QPaintEvent*) override {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    if (currentIndex() < 0) option.currentText = unlisted;
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
  }
};

struct PropertyItem::Native {
  QPointer<QTreeWidget> tree;
  QTreeWidgetItem* row = nullptr;  // valid while `tree` lives
  QPointer<QLineEdit> line;
  QPointer<PropertyChoiceCombo> combo;
  QPointer<QCheckBox> check;
  QPointer<QToolButton> browse;
};

PropertyItem::PropertyItem(PropertyGrid& grid, PropertyItem* parent, PropertyKind kind, std::string_view caption,
                           std::string_view value)
    : grid_(grid), parent_(parent), kind_(kind), caption_(caption), value_(value), native_(std::make_unique<Native>()) {
  QTreeWidget* tree = WidgetsOf(grid).tree;
  native_->tree = tree;
  auto* row = parent == nullptr ? new QTreeWidgetItem(tree) : new QTreeWidgetItem(parent->native_->row);
  native_->row = row;
  row->setText(0, ToQt(caption));
  row->setData(0, kItemRole, QVariant::fromValue(static_cast<void*>(this)));
  if (kind == PropertyKind::kCategory) {
    QFont bold = row->font(0);
    bold.setBold(true);
    row->setFont(0, bold);
    row->setFirstColumnSpanned(true);
    row->setExpanded(true);
    return;
  }
  QObject* context = native::CallbackContext(grid);
  QWidget* editor = nullptr;
  if (kind == PropertyKind::kChoice) {
    native_->combo = new PropertyChoiceCombo();
    QObject::connect(native_->combo, &QComboBox::activated, context, [this](int index) {
      UserChanged(native_->combo->itemText(index).toStdString());
    });
    editor = native_->combo;
  } else if (kind == PropertyKind::kCheckBox) {
    native_->check = new QCheckBox();
    QObject::connect(native_->check, &QCheckBox::clicked, context, [this](bool checked) { UserChanged(checked ? "1" : "0"); });
    editor = native_->check;
  } else {
    native_->line = new QLineEdit();
    native_->line->setFrame(false);
    if (kind == PropertyKind::kPassword) {
      auto* stars = new StarPasswordStyle();
      stars->setParent(native_->line);
      native_->line->setStyle(stars);
      native_->line->setEchoMode(QLineEdit::Password);
    }
    if (kind == PropertyKind::kNumber) {
      native_->line->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]*")), native_->line));
    }
    QObject::connect(native_->line, &QLineEdit::editingFinished, context, [this] { UserChanged(native_->line->text().toStdString()); });
    editor = native_->line;
  }
  tree->setItemWidget(row, 1, editor);
  ApplyValueToEditor();
}

PropertyItem::~PropertyItem() {
  children_.clear();
  if (native_->tree) delete native_->row;
}

PropertyItem* PropertyItem::AddChildItem(PropertyKind kind, std::string_view caption, std::string_view value) {
  children_.push_back(std::unique_ptr<PropertyItem>(new PropertyItem(grid_, this, kind, caption, value)));
  if (kind == PropertyKind::kCategory) grid_.ApplyLook();
  return children_.back().get();
}

PropertyItem* PropertyItem::FindItem(std::string_view caption) const {
  for (const auto& child : children_) {
    if (child->caption_ == caption) return child.get();
    if (PropertyItem* below = child->FindItem(caption)) return below;
  }
  return nullptr;
}

void PropertyItem::ApplyValueToEditor() {
  const QString value = ToQt(value_);
  if (native_->line) native_->line->setText(value);
  if (native_->check) native_->check->setChecked(value_ == "1");
  if (native_->combo) {
    const int listed = native_->combo->findText(value, Qt::MatchExactly);
    native_->combo->unlisted = listed < 0 ? value : QString();
    native_->combo->setCurrentIndex(listed);
    native_->combo->update();
  }
}

void PropertyItem::SetValue(std::string_view value) {
  value_ = std::string(value);
  ApplyValueToEditor();
}

void PropertyItem::UserChanged(std::string value) {
  if (value == value_) return;
  value_ = std::move(value);
  grid_.ItemChanged(*this);
}

void PropertyItem::SetDescription(std::string_view description) { description_ = std::string(description); }

void PropertyItem::SetTooltip(std::string_view tooltip) {
  if (native_->tree) native_->row->setToolTip(0, ToQt(tooltip));
}

void PropertyItem::SetReadOnly(bool read_only) {
  read_only_ = read_only;
  if (native_->line) native_->line->setReadOnly(read_only);
  if (native_->combo) native_->combo->setEnabled(!read_only);
  if (native_->check) native_->check->setEnabled(!read_only);
  if (native_->browse) native_->browse->setEnabled(!read_only);
}

void PropertyItem::Expand(bool expand) {
  if (native_->tree) native_->row->setExpanded(expand);
}

bool PropertyItem::IsExpanded() const { return native_->tree && native_->row->isExpanded(); }

void PropertyItem::AddConstraint(std::string_view text, int data) {
  constraints_.emplace_back(std::string(text), data);
  if (native_->combo) {
    native_->combo->addItem(ToQt(text), data);
    ApplyValueToEditor();
  }
}

bool PropertyItem::SelectConstraintByData(int data) {
  const auto found = std::find_if(constraints_.begin(), constraints_.end(), [data](const auto& c) { return c.second == data; });
  if (found == constraints_.end()) return false;
  SetValue(found->first);
  return true;
}

int PropertyItem::GetSelectedData() const {
  const auto found = std::find_if(constraints_.begin(), constraints_.end(), [this](const auto& c) { return c.first == value_; });
  return found == constraints_.end() ? -1 : found->second;
}

std::vector<std::string> PropertyItem::GetConstraintTexts() const {
  std::vector<std::string> texts;
  for (const auto& constraint : constraints_) texts.push_back(constraint.first);
  return texts;
}

void PropertyItem::ClickCheckBox() {
  if (native_->check && native_->check->isEnabled()) native_->check->click();
}

std::string PropertyItem::ShownText() const {
  if (native_->line) return native_->line->displayText().toStdString();
  if (native_->combo) return native_->combo->currentText().toStdString();
  if (native_->check) return native_->check->isChecked() ? "1" : "0";
  return value_;
}

void PropertyItem::SetMask(std::string_view mask) {
  if (native_->line) {
    native_->line->setInputMask(InputMaskOf(mask));
    ApplyValueToEditor();
  }
}

void PropertyItem::SetBrowseHandler(std::function<void(PropertyItem&)> browse) {
  browse_ = std::move(browse);
  if (!native_->line || native_->browse || !native_->tree) return;
  // The text box and its button share the value cell.
  auto* cell = new QWidget();
  auto* layout = new QHBoxLayout(cell);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  native_->tree->removeItemWidget(native_->row, 1);
  native_->line = new QLineEdit(cell);
  native_->line->setFrame(false);
  QObject::connect(native_->line, &QLineEdit::editingFinished, native::CallbackContext(grid_),
                   [this] { UserChanged(native_->line->text().toStdString()); });
  native_->browse = new QToolButton(cell);
  native_->browse->setText(QStringLiteral("..."));
  QObject::connect(native_->browse, &QToolButton::clicked, native::CallbackContext(grid_), [this] { PressBrowse(); });
  layout->addWidget(native_->line, 1);
  layout->addWidget(native_->browse);
  native_->tree->setItemWidget(native_->row, 1, cell);
  SetReadOnly(read_only_);
  ApplyValueToEditor();
}

void PropertyItem::PressBrowse() {
  if (!browse_ || read_only_) return;
  const std::string before = value_;
  browse_(*this);
  if (value_ != before) grid_.ItemChanged(*this);
}

PropertyGrid::PropertyGrid() = default;

PropertyGrid::~PropertyGrid() {
  Destroy();
  categories_.clear();
}

QWidget* PropertyGrid::CreateWidget(QWidget* parent, std::string_view, uint32_t) {
  auto* container = new QWidget(parent);
  auto* layout = new QVBoxLayout(container);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* tree = new QTreeWidget(container);
  tree->setColumnCount(2);
  tree->setHeaderHidden(true);
  tree->setRootIsDecorated(true);
  tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  tree->header()->setSectionResizeMode(1, QHeaderView::Stretch);
  auto* description = new QLabel(container);
  description->setObjectName(QStringLiteral("description"));
  description->setWordWrap(true);
  description->setMinimumHeight(48);
  description->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  description->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  layout->addWidget(tree, 1);
  layout->addWidget(description);
  tree->setUniformRowHeights(!variable_heights_);
  description->setVisible(help_shown_);
  QObject::connect(tree, &QTreeWidget::currentItemChanged, native::CallbackContext(*this), [description](QTreeWidgetItem* row) {
    const PropertyItem* item = ItemOf(row);
    description->setText(item == nullptr ? QString() : QStringLiteral("<b>%1</b><br>%2").arg(ToQt(item->caption()).toHtmlEscaped(), ToQt(item->description()).toHtmlEscaped()));
  });
  return container;
}

PropertyItem* PropertyGrid::AddCategory(std::string_view caption) {
  if (WidgetsOf(*this).tree == nullptr) return nullptr;
  categories_.push_back(std::unique_ptr<PropertyItem>(new PropertyItem(*this, nullptr, PropertyKind::kCategory, caption, {})));
  ApplyLook();
  return categories_.back().get();
}

PropertyItem* PropertyGrid::FindItem(std::string_view caption) const {
  for (const auto& category : categories_) {
    if (category->caption() == caption) return category.get();
    if (PropertyItem* below = category->FindItem(caption)) return below;
  }
  return nullptr;
}

void PropertyGrid::RemoveAll() { categories_.clear(); }

PropertyItem* PropertyGrid::GetSelectedItem() const {
  QTreeWidget* tree = WidgetsOf(*this).tree;
  return tree == nullptr ? nullptr : ItemOf(tree->currentItem());
}

bool PropertyGrid::SelectItem(PropertyItem* item) {
  QTreeWidget* tree = WidgetsOf(*this).tree;
  if (tree == nullptr || item == nullptr || &item->grid_ != this) return false;
  tree->setCurrentItem(item->native_->row);
  return true;
}

std::string PropertyGrid::GetShownDescription() const {
  QLabel* description = WidgetsOf(*this).description;
  return description == nullptr ? std::string() : description->text().toStdString();
}

void PropertyGrid::SetVariableItemsHeight(bool variable) {
  variable_heights_ = variable;
  ApplyLook();
}

void PropertyGrid::ShowHelp(bool show) {
  help_shown_ = show;
  ApplyLook();
}

void PropertyGrid::SetTheme(PropertyGridTheme theme) {
  theme_ = theme;
  ApplyLook();
}

void PropertyGrid::ApplyLook() {
  const GridWidgets widgets = WidgetsOf(*this);
  if (widgets.tree == nullptr) return;
  widgets.tree->setUniformRowHeights(!variable_heights_);
  if (widgets.description != nullptr) widgets.description->setVisible(help_shown_);
  // The kit's own look lays its categories on a shaded band; the native one leaves them plain.
  const QBrush band = theme_ == PropertyGridTheme::kDefault ? widgets.tree->palette().brush(QPalette::Midlight) : QBrush();
  const auto paint = [&](const auto& self, const std::vector<std::unique_ptr<PropertyItem>>& items) -> void {
    for (const auto& item : items) {
      if (item->kind() != PropertyKind::kCategory) continue;
      for (int column = 0; column < widgets.tree->columnCount(); ++column) item->native_->row->setBackground(column, band);
      self(self, item->children());
    }
  };
  paint(paint, categories_);
  widgets.tree->doItemsLayout();
}

void PropertyGrid::ItemChanged(PropertyItem& item) {
  if (Window* target = parent()) target->WindowProc(kPropertyGridNotify, kItemValueChanged, reinterpret_cast<intptr_t>(&item));
}

}  // namespace ui

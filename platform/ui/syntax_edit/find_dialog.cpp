/*
 * Builds a modeless find dialog from Qt widgets and routes its buttons and the Esc key through
 * OnCommand as command ids. Create gives the widgets object names, and the other methods look them
 * up again by those names instead of keeping pointers. The settings live in the widgets
 * themselves, so hiding the dialog loses nothing. Find Next collects them with GetSettings and
 * passes them to the registered handler.
 */
#include "platform/ui/syntax_edit/find_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/ui/app/qt_text.h"
#include "platform/ui/window/native.h"

namespace ui {

namespace {

// Finds a child by type and object name, or returns null when the dialog has no widget or nothing
// matches both. GetSettings and SetSettings use the result unchecked after IsCreated, so the names
// and types there must stay equal to those set in Create.
template <typename T>
T* Part(const Window& dialog, const char* name) {
  QWidget* widget = native::WidgetOf(dialog);
  return widget == nullptr ? nullptr : widget->findChild<T*>(QString::fromLatin1(name));
}
}  // namespace

FindDialog::~FindDialog() { Destroy(); }

bool FindDialog::Create(Window* owner, std::string_view title) {
  if (IsCreated()) return false;
  auto* dialog = new QDialog(native::OwnerWidgetFor(owner), Qt::Tool);
  dialog->setWindowTitle(ToQt(title));
  dialog->setModal(false);
  auto* text = new QComboBox(dialog);
  text->setObjectName("text");
  text->setEditable(true);
  // Keeps Enter from adding the typed text to the list, which holds the caller's history.
  text->setInsertPolicy(QComboBox::NoInsert);
  text->setMinimumWidth(220);
  auto* match_case = new QCheckBox(QStringLiteral("Match &case"), dialog);
  match_case->setObjectName("match_case");
  auto* whole_word = new QCheckBox(QStringLiteral("Match &whole word"), dialog);
  whole_word->setObjectName("whole_word");
  auto* direction = new QGroupBox(QStringLiteral("Direction"), dialog);
  // Both radio buttons have the group box as parent, which makes them exclusive: checking one
  // unchecks the other. SetSettings relies on this and only ever checks one.
  auto* up = new QRadioButton(QStringLiteral("&Up"), direction);
  up->setObjectName("up");
  auto* down = new QRadioButton(QStringLiteral("&Down"), direction);
  down->setObjectName("down");
  down->setChecked(true);
  auto* direction_layout = new QHBoxLayout(direction);
  direction_layout->addWidget(up);
  direction_layout->addWidget(down);
  auto* find_next = new QPushButton(QStringLiteral("&Find Next"), dialog);
  find_next->setObjectName("find_next");
  find_next->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
  cancel->setObjectName("cancel");

  auto* grid = new QGridLayout(dialog);
  auto* label = new QLabel(QStringLiteral("Fi&nd what:"), dialog);
  label->setBuddy(text);  // the label's shortcut moves to the text box, and shows underlined
  grid->addWidget(label, 0, 0);
  grid->addWidget(text, 0, 1, 1, 2);
  grid->addWidget(find_next, 0, 3);
  grid->addWidget(match_case, 1, 0, 1, 2);
  grid->addWidget(direction, 1, 2, 2, 1);
  grid->addWidget(cancel, 1, 3);
  grid->addWidget(whole_word, 2, 0, 1, 2);

  native::Attach(*this, dialog, nullptr, 0, "FindDialog");
  Window::SetText(title);
  // Using this object as the receiver makes Qt drop the connections when it is destroyed, so the
  // lambdas do not outlive it.
  QObject* context = native::CallbackContext(*this);
  const auto update_find_button = [find_next, text] { find_next->setEnabled(!text->currentText().isEmpty()); };
  QObject::connect(text, &QComboBox::editTextChanged, context, update_find_button);
  // No edit signal has fired yet, so the first call is made by hand; the empty text box starts
  // with Find Next disabled.
  update_find_button();
  QObject::connect(find_next, &QPushButton::clicked, context, [this] { OnCommand(kFindNextId, 0, nullptr); });
  QObject::connect(cancel, &QPushButton::clicked, context, [this] { OnCommand(kCancelId, 0, nullptr); });
  // Esc closes the dialog as Cancel does.
  QObject::connect(dialog, &QDialog::rejected, context, [this] { OnCommand(kCancelId, 0, nullptr); });
  return true;
}

bool FindDialog::OnCommand(int id, int, Window*) {
  if (id == kFindNextId) {
    const FindSettings settings = GetSettings();
    // The text is checked here as well as by the disabled button, since a command need not come
    // from a click. Calling an unset std::function would throw.
    if (!settings.text.empty() && on_find_next_) on_find_next_(settings);
    return true;
  }
  if (id == kCancelId) {
    // After Esc, QDialog has already hidden itself when this runs, and hiding it again changes
    // nothing.
    HideDialog();
    return true;
  }
  return false;
}

void FindDialog::OnClose() { HideDialog(); }

void FindDialog::SetHistory(const std::vector<std::string>& history) {
  auto* text = Part<QComboBox>(*this, "text");
  if (text == nullptr) return;
  // Clearing the list also empties the edit line, and the first item added to an empty combo box
  // becomes current. With "foo" typed and a history of "error" and "Target", the box would end up
  // showing "error" unless the typed text were put back last.
  const QString current = text->currentText();
  text->clear();
  for (const std::string& entry : history) text->addItem(ToQt(entry));
  text->setEditText(current);
}

std::vector<std::string> FindDialog::GetHistory() const {
  std::vector<std::string> history;
  if (auto* text = Part<QComboBox>(*this, "text")) {
    for (int i = 0; i < text->count(); ++i) history.push_back(text->itemText(i).toStdString());
  }
  return history;
}

FindSettings FindDialog::GetSettings() const {
  FindSettings settings;
  if (!IsCreated()) return settings;
  settings.text = Part<QComboBox>(*this, "text")->currentText().toStdString();
  settings.match_case = Part<QCheckBox>(*this, "match_case")->isChecked();
  settings.whole_word = Part<QCheckBox>(*this, "whole_word")->isChecked();
  settings.downward = Part<QRadioButton>(*this, "down")->isChecked();
  return settings;
}

void FindDialog::SetSettings(const FindSettings& settings) {
  if (!IsCreated()) return;
  Part<QComboBox>(*this, "text")->setEditText(ToQt(settings.text));
  Part<QCheckBox>(*this, "match_case")->setChecked(settings.match_case);
  Part<QCheckBox>(*this, "whole_word")->setChecked(settings.whole_word);
  Part<QRadioButton>(*this, settings.downward ? "down" : "up")->setChecked(true);
}

// May be called on a dialog that is already showing: it then comes to the front and the text box
// gets the focus again.
void FindDialog::ShowDialog() {
  QWidget* dialog = native::WidgetOf(*this);
  if (dialog == nullptr) return;
  dialog->show();
  dialog->raise();
  Part<QComboBox>(*this, "text")->setFocus();
}

void FindDialog::HideDialog() {
  if (QWidget* dialog = native::WidgetOf(*this)) dialog->hide();
}

}  // namespace ui

/*
 * The setters store their values in State, and DoModal builds a Qt dialog from them, runs it and
 * leaves the chosen paths there for the getters. While it runs, State also points to the live
 * dialog, through which Choose and Cancel can end it from code. The outcome is judged by whether
 * any path was chosen, not by how the dialog closed.
 */
#include "platform/ui/desktop/file_dialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>

#include "platform/ui/app/loop_exception_catch.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/modal_observer.h"
#include "platform/ui/window/native.h"

namespace ui {

// Splits at each bar, then takes the parts two by two. "Logs (*.log)|*.log||" gives the parts
// "Logs (*.log)", "*.log" and an empty one, which has no partner, so one entry results.
std::vector<std::pair<std::string, std::string>> ParseFileFilter(std::string_view filter) {
  std::vector<std::pair<std::string, std::string>> entries;
  std::vector<std::string> parts;
  std::string current;
  for (char c : filter) {
    if (c == '|') {
      parts.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  // Text after the last bar still counts, so a filter without the closing bars keeps its last
  // entry.
  if (!current.empty()) parts.push_back(current);
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    // A pair of empty parts ends the list, and whatever follows is ignored.
    if (parts[i].empty() && parts[i + 1].empty()) break;
    entries.emplace_back(parts[i], parts[i + 1]);
  }
  return entries;
}

// `running` is set only during a run and points to a local of DoModal; `chosen` keeps the last
// run's paths until the next run clears it.
struct FileDialog::State {
  Kind kind;
  Window* owner;
  std::string title;
  std::string filter;
  std::string default_extension;
  std::string folder;
  std::string file_name;
  bool multiple = false;
  std::vector<std::string> chosen;
  int filter_index = 1;
  QFileDialog* running = nullptr;
};

FileDialog::FileDialog(Kind kind, Window* owner) : state_(std::make_unique<State>()) {
  state_->kind = kind;
  state_->owner = owner;
}

FileDialog::~FileDialog() = default;

void FileDialog::SetTitle(std::string_view title) { state_->title = std::string(title); }
void FileDialog::SetFilter(std::string_view filter) { state_->filter = std::string(filter); }
void FileDialog::SetDefaultExtension(std::string_view extension) { state_->default_extension = std::string(extension); }
void FileDialog::SetInitialFolder(std::string_view folder) { state_->folder = std::string(folder); }
void FileDialog::SetFileName(std::string_view name) { state_->file_name = std::string(name); }
void FileDialog::SetMultiSelect(bool multiple) { state_->multiple = multiple; }

FileDialog::Kind FileDialog::kind() const { return state_->kind; }
const std::string& FileDialog::title() const { return state_->title; }
std::vector<std::pair<std::string, std::string>> FileDialog::FilterEntries() const { return ParseFileFilter(state_->filter); }

int FileDialog::DoModal() {
  if (!IsUiThread()) {
    int result = id::kCancel;
    // Runs the same method again on the UI thread; the result is written to a local here, so the
    // call has to finish before this one returns.
    InvokeOnUiThread([&] { result = DoModal(); });
    return result;
  }
  State& s = *state_;
  QWidget* owner = native::OwnerWidgetFor(s.owner);
  QFileDialog dialog(owner, QString::fromStdString(s.title), QString::fromStdString(s.folder));
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  QStringList filters;
  for (const auto& [description, patterns] : FilterEntries()) {
    QString list = QString::fromStdString(patterns);
    // Qt separates patterns by spaces: "Logs" with "*.log;*.txt" becomes "Logs (*.log *.txt)".
    list.replace(';', ' ');
    filters << QString::fromStdString(description) + " (" + list + ")";
  }
  if (!filters.isEmpty()) dialog.setNameFilters(filters);
  switch (s.kind) {
    case Kind::kOpen:
      dialog.setAcceptMode(QFileDialog::AcceptOpen);
      dialog.setFileMode(s.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
      break;
    case Kind::kSave:
      dialog.setAcceptMode(QFileDialog::AcceptSave);
      dialog.setFileMode(QFileDialog::AnyFile);
      break;
    case Kind::kFolder:
      dialog.setFileMode(QFileDialog::Directory);
      dialog.setOption(QFileDialog::ShowDirsOnly, true);
      break;
  }
  if (!s.default_extension.empty()) dialog.setDefaultSuffix(QString::fromStdString(s.default_extension));
  if (!s.file_name.empty()) dialog.selectFile(QString::fromStdString(s.file_name));
  // Drops the paths of an earlier run, which would otherwise make a cancelled dialog return kOk.
  s.chosen.clear();
  s.running = &dialog;
  // What the run's work lets out ends the run and is thrown once it has ended.
  LoopExceptionCatch caught([&dialog] { dialog.reject(); });
  // Announced after `running` is set, because Choose and Cancel do nothing while it is null.
  AnnounceModalRun({.file_dialog = this});
  const bool accepted = dialog.exec() == QDialog::Accepted;
  // Cleared before the local dialog is destroyed, so a later Choose or Cancel cannot reach it.
  s.running = nullptr;
  // Only the user's own acceptance gets here. Choose ends the dialog by rejecting it, so its paths
  // stand and the filter index keeps its former value.
  if (accepted && s.chosen.empty()) {
    for (const QString& path : dialog.selectedFiles()) s.chosen.push_back(path.toStdString());
    // indexOf counts from 0 and gives -1 if nothing matches: the second filter yields 1 + 1 = 2,
    // no match yields 0, raised to 1.
    s.filter_index = std::max(1, static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1);
  }
  // The end is announced before Rethrow, so the observer hears of it even when the run ended with
  // an exception.
  EndModalRun({.file_dialog = this});
  caught.Rethrow();
  return s.chosen.empty() ? id::kCancel : id::kOk;
}

// Has no effect unless a run is in progress. An empty list leaves nothing chosen, so DoModal then
// returns kCancel.
void FileDialog::Choose(const std::vector<std::string>& paths) {
  State& s = *state_;
  if (s.running == nullptr) return;
  s.chosen.clear();
  for (const std::string& path : paths) {
    std::string chosen = path;
    // With the default extension "log", "report" is saved as "report.log" while "report.txt" stays
    // as it is; open and folder choices are never changed.
    if (s.kind == Kind::kSave && !s.default_extension.empty() && QFileInfo(QString::fromStdString(path)).suffix().isEmpty()) {
      chosen += "." + s.default_extension;
    }
    s.chosen.push_back(chosen);
  }
  // The choice is read from `chosen`; rejecting only ends the dialog's own loop.
  s.running->reject();
}

void FileDialog::Cancel() {
  if (state_->running != nullptr) {
    // Clearing also withdraws paths given by an earlier Choose in the same run.
    state_->chosen.clear();
    state_->running->reject();
  }
}

// The first path if several were chosen, and an empty string before any run or after a cancelled
// one.
std::string FileDialog::GetPathName() const { return state_->chosen.empty() ? std::string() : state_->chosen.front(); }
std::vector<std::string> FileDialog::GetPathNames() const { return state_->chosen; }
int FileDialog::GetFilterIndex() const { return state_->filter_index; }

}  // namespace ui

#pragma once

// File dialogs: choose a file to open, a file name to save to, or a folder.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

class Window;

// A file dialog. The filter is written as the platform writes it: pairs of a description and
// its patterns, separated by "|" and ended by "||", e.g. "Logs (*.log)|*.log|All files
// (*.*)|*.*||"; several patterns of one entry are separated by ";". DoModal returns id::kOk
// with the choice, or id::kCancel; any thread may call it (the run is carried to the UI
// thread). Test scripts see the run through the modal observer and answer it with Choose or
// Cancel. Not copyable.
class FileDialog {
 public:
  enum class Kind { kOpen, kSave, kFolder };

  explicit FileDialog(Kind kind, Window* owner = nullptr);
  FileDialog(const FileDialog&) = delete;
  FileDialog& operator=(const FileDialog&) = delete;
  ~FileDialog();

  void SetTitle(std::string_view title);
  void SetFilter(std::string_view filter);
  // Appended (after a dot) to a saved name that has no extension.
  void SetDefaultExtension(std::string_view extension);
  void SetInitialFolder(std::string_view folder);
  void SetFileName(std::string_view name);
  void SetMultiSelect(bool multiple);

  int DoModal();

  std::string GetPathName() const;
  std::vector<std::string> GetPathNames() const;
  // The 1-based filter entry in force when the dialog closed.
  int GetFilterIndex() const;

  Kind kind() const;
  const std::string& title() const;
  // The filter entries as (description, patterns) pairs.
  std::vector<std::pair<std::string, std::string>> FilterEntries() const;

  // While the dialog runs (UI thread): closes it with this choice as if the user had picked it
  // (the default extension applies), or cancels it.
  void Choose(const std::vector<std::string>& paths);
  void Cancel();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The filter entries of a filter text of the form above (for tests of the parsing).
std::vector<std::pair<std::string, std::string>> ParseFileFilter(std::string_view filter);

}  // namespace ui

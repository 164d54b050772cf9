#pragma once

// The configuration dialog of the GUI configurator: the provider configuration as a property
// grid (the log level, the storage server's address and login, the concrete pools that the file
// holds); OK writes the edits back to the configuration file and restarts the CIM server's
// service through the console configurator, unless told not to. UI thread.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/property_grid/property_grid.h"
#include "platform/ui/resizable/resize_dialog.h"

class CConfiguratorDlg : public ui::ResizeDialog {
 public:
  // The profile section that keeps the dialog's placement.
  static constexpr const char* kPlacementSection = "LumivaneSMISConfigurator";
  // The title of the program's message boxes.
  static constexpr const char* kApplicationName = "LumivaneSMISConfigurator";
  // The window menu command that opens the About box.
  static constexpr std::uintptr_t kAboutCommand = 16;

  explicit CConfiguratorDlg(ui::Window* parent = nullptr);
  ~CConfiguratorDlg() override;

  // The pool type table: the value of a "type" text, -1 for any other text.
  static int ParsePoolType(const std::string& text);

  // The grid (for tests and scripts, after initialisation).
  ui::PropertyGrid& grid() { return m_wndPropertyGrid; }
  // Whether the service is being restarted now (the dialog is then busy and takes no input).
  bool IsRestarting() const { return m_restarting; }

  std::string m_configFile;
  bool m_noRestart = false;
  // Where the console configurator is and how long each of its runs may take.
  std::string m_cimtunerPath;
  std::uint32_t m_cimtunerLimitMs;

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  bool OnCommand(int id, int code, ui::Window* control) override;

 private:
  void BuildGrid();
  void AddPathItem(ui::PropertyItem* pool, int index, int type);
  void AddMirroredPoolItems(ui::PropertyItem* pool, int index);
  // Takes the grid's values into the configuration and writes the file: false when a value was
  // refused (m_refusals says which; nothing is written) or the file could not be written.
  bool SaveGrid();
  void SaveSimplePool(const ui::PropertyItem& pool, int index);
  void SaveMirroredPool(const ui::PropertyItem& pool, int index);
  // Sets the pool parameter of an item directly under a pool's category: the caption map's key
  // for its caption, else the caption itself.
  void SavePoolItem(const ui::PropertyItem& item, int index);
  // Notes a pool value the configuration refused.
  void NotePoolRefusal(const ui::PropertyItem& item, int index);
  std::string GetParameterOfCaption(const std::string& caption) const;
  void StartRestart();
  void RestartEnded(const std::vector<std::string>& failures);
  void SetBusy(bool busy);

  ui::PropertyGrid m_wndPropertyGrid;
  std::map<std::string, std::string> m_parameterCaptions;
  bool m_restarting = false;
  std::thread m_restartThread;
  // The values the last SaveGrid found refused, one line each (never a value: it may be a
  // password).
  std::vector<std::string> m_refusals;
};

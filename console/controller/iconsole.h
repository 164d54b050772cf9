#pragma once

// What the console gives its plug-ins: the operations of its front controller that a plug-in
// may call, in their fixed slot order.

#include <string>
#include <vector>

class IConsoleCommand;
class IConsoleCommandParameters;
class IConsoleCommandResult;
class IParameters;
class IWaitProcessController;
class NotificationManager;

namespace ui {
class Window;
}

class IConsole {
 public:
  // The names of devices of one type on the current server.
  virtual void GetDeviceNamesOfType(const std::string& typeName, const IParameters& parameters,
                                    std::vector<std::string>& names) = 0;
  // Refreshes the targets and devices of the server of that display text.
  virtual void RefreshHostByText(const std::string& serverText) = 0;
  // Runs a console command for a server (its display text) and, optionally, one of its
  // devices; returns when the command has run.
  virtual void ExecConsoleCommand(const std::string& serverText, const std::string& deviceId,
                                  IConsoleCommand& command, IConsoleCommandParameters& parameters,
                                  const std::string& title, IConsoleCommandResult& result,
                                  bool showProgress) = 0;
  // Sends one command text; false with the error text set.
  virtual bool SendCommandToHost(const std::string& serverText, const std::string& command,
                                 const std::string& argument1, const std::string& argument2,
                                 std::string& error) = 0;
  // The controller's short wait dialog (one for the controller's life).
  virtual IWaitProcessController* GetWaitProcessController(ui::Window* parent) = 0;
  virtual NotificationManager& GetNotificationManager() = 0;
  // The code of the console's language ("en-us").
  virtual void GetLanguage(std::string& language) = 0;

 protected:
  ~IConsole() = default;
};

#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/sync/critical_section.h"

class CommandTable;
class CXMLLanguageSet;
class LumivaneManagementConsoleApp;
class LVOstwain;
struct LogSearchState;

// The console's process-wide objects, made in one fixed order before the application's start-up
// runs and destroyed in the reverse order after the application has ended:
//
//   transport-callback lock, backup transport binding, the registered message
//   "ENABLE_ISCSI_BOOT_FUNC", the MAC edit mask, prompt and empty value, the pool query, the
//   console language set, the command table, the markup tag "RadioButtonEx", the e-mail and
//   text-file action maps, the application object (with the front controller), the
//   single-instance and presence mutex names, the log-search state, the transform table and
//   the connection table.
//
// Each object that needs destruction is registered for it right after it is made, so the
// connection table goes first at exit (controller code that runs in the application object's
// destruction finds no open connection) and the transport-callback lock last. The registered
// message, the markup tag and the console language set are kept by their owners for the whole
// process; so is the crash filter's lock, which must outlast every destructor here.
//
// Made and destroyed on the main thread, before and after every other thread of the console;
// one at a time per process. Its objects may be used from the threads their owners allow.
class ConsoleGlobals {
 public:
  // Receives "create <object>" and "destroy <object>" as each step happens (for diagnostics and
  // tests); may be empty.
  using Trace = std::function<void(std::string_view event)>;
  using ParameterMap = std::map<std::string, std::string>;

  static constexpr char kEnableIscsiBootMessageName[] = "ENABLE_ISCSI_BOOT_FUNC";
  static constexpr char kPoolQuery[] = ".//pool[@permission = 0]";
  static constexpr char kSingleInstanceMutexName[] = "Local\\{39ef8097-8122-46ab-8e08-cf2ea184a836}";
  static constexpr char kPresenceMutexName[] = "Global\\{39ef8096-8122-46ab-8e08-cf2ea184a836}";

  // `arguments`: the program's command line for the application object.
  explicit ConsoleGlobals(std::vector<std::string> arguments, Trace trace = {});
  ~ConsoleGlobals();
  ConsoleGlobals(const ConsoleGlobals&) = delete;
  ConsoleGlobals& operator=(const ConsoleGlobals&) = delete;

  // The process's globals, or null outside their lifetime.
  static ConsoleGlobals* Current();

  CriticalSection& TransportCallbackLock() { return *transportCallbackLock_; }
  LVOstwain& BackupTransport() { return *backupTransport_; }
  uint32_t EnableIscsiBootMessage() const { return enableIscsiBootMessage_; }
  const std::string& MacEditMask() const { return *macEditMask_; }
  const std::string& MacPrompt() const { return *macPrompt_; }
  const std::string& MacEmptyValue() const { return *macEmptyValue_; }
  const std::string& PoolQuery() const { return *poolQuery_; }
  CXMLLanguageSet& LanguageSet() { return *languageSet_; }
  const CommandTable& Commands() const { return *commands_; }
  ParameterMap& EmailActionParameters() { return *emailActionParameters_; }
  ParameterMap& TextFileActionParameters() { return *textFileActionParameters_; }
  LumivaneManagementConsoleApp& App() { return *app_; }
  const std::string& SingleInstanceMutexName() const { return *singleInstanceMutexName_; }
  const std::string& PresenceMutexName() const { return *presenceMutexName_; }
  LogSearchState& LogSearch() { return *logSearch_; }

 private:
  struct ExitStep {
    std::string name;
    std::function<void()> destroy;
  };

  void Note(std::string_view action, std::string_view name) const;
  // Makes an object, registers its destruction and returns it.
  template <class T, class... Arguments>
  T* Make(std::string name, Arguments&&... arguments);
  // Runs `create` and registers `destroy` for exit.
  void Step(std::string name, const std::function<void()>& create, std::function<void()> destroy);

  Trace trace_;
  std::vector<ExitStep> exitSteps_;

  CriticalSection* transportCallbackLock_ = nullptr;
  LVOstwain* backupTransport_ = nullptr;
  uint32_t enableIscsiBootMessage_ = 0;
  std::string* macEditMask_ = nullptr;
  std::string* macPrompt_ = nullptr;
  std::string* macEmptyValue_ = nullptr;
  std::string* poolQuery_ = nullptr;
  CXMLLanguageSet* languageSet_ = nullptr;
  CommandTable* commands_ = nullptr;
  ParameterMap* emailActionParameters_ = nullptr;
  ParameterMap* textFileActionParameters_ = nullptr;
  LumivaneManagementConsoleApp* app_ = nullptr;
  std::string* singleInstanceMutexName_ = nullptr;
  std::string* presenceMutexName_ = nullptr;
  LogSearchState* logSearch_ = nullptr;
};

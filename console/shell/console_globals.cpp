/*
 * Builds the console's process-wide objects one after another and takes them down through a stack
 * of exit steps. Make and Step each report a creation to the trace, carry it out and push its
 * undoing, and the destructor pops and runs these until none is left. Moving a line in the
 * constructor therefore also changes the order of destruction.
 */
#include "console/shell/console_globals.h"

#include <cstdio>
#include <cstdlib>

#include "console/pages/storage/syntax_edit_ctrl_ex.h"
#include "console/services/localization/localization_manager.h"
#include "console/shell/command_table.h"
#include "console/shell/log_search_state.h"
#include "console/shell/lumivane_management_console_app.h"
#include "console/backup/client/transport/lv_ostwain.h"
#include "console/shell/panes/markup_radio_button.h"
#include "control_client/command_transform.h"
#include "control_client/facade/facade.h"
#include "foundation/logging/log_sink.h"
#include "foundation/network/address_text.h"
#include "platform/ui/app/registered_messages.h"

namespace {
ConsoleGlobals* g_current = nullptr;
}  // namespace

template <class T, class... Arguments>
T* ConsoleGlobals::Make(std::string name, Arguments&&... arguments) {
  Note("create", name);
  // The exit step holds the only lasting reference, so the raw pointer returned is valid until
  // that step runs. A shared pointer is used because std::function needs a callable that can be
  // copied.
  auto object = std::make_shared<T>(std::forward<Arguments>(arguments)...);
  T* made = object.get();
  exitSteps_.push_back({std::move(name), [object]() mutable { object.reset(); }});
  return made;
}

void ConsoleGlobals::Step(std::string name, const std::function<void()>& create,
                          std::function<void()> destroy) {
  Note("create", name);
  create();
  exitSteps_.push_back({std::move(name), std::move(destroy)});
}

void ConsoleGlobals::Note(std::string_view action, std::string_view name) const {
  if (trace_) trace_(std::string(action) + " " + std::string(name));
}

ConsoleGlobals::ConsoleGlobals(std::vector<std::string> arguments, Trace trace)
    : trace_(std::move(trace)) {
  if (g_current != nullptr) {
    std::fprintf(stderr, "ConsoleGlobals: the console's globals were made twice\n");
    std::abort();
  }
  // Set before the first object is made, so Current() already answers inside their constructors,
  // though members made later are still null then.
  g_current = this;
  transportCallbackLock_ = Make<CriticalSection>("transport-callback lock");
  backupTransport_ = Make<LVOstwain>("backup transport binding", *transportCallbackLock_);
  Note("create", kEnableIscsiBootMessageName);
  enableIscsiBootMessage_ = ui::RegisterWindowMessage(kEnableIscsiBootMessageName);
  macEditMask_ = Make<std::string>("MAC edit mask", kMacAddressEditMask);
  macPrompt_ = Make<std::string>("MAC prompt", kMacAddressPrompt);
  macEmptyValue_ = Make<std::string>("MAC empty value", kMacAddressEmptyValue);
  poolQuery_ = Make<std::string>("pool query", kPoolQuery);
  // Noted by hand because no exit step is registered: the trace shows a "create" for it but no
  // "destroy".
  Note("create", "console language set");
  languageSet_ = &GetConsoleLanguageSet();
  commands_ = Make<CommandTable>("command table");
  Note("create", MarkupRadioButton::kTag);
  RegisterMarkupRadioButton();
  emailActionParameters_ = Make<ParameterMap>("e-mail action map");
  textFileActionParameters_ = Make<ParameterMap>("text-file action map");
  // Made after the language set and the command table, so both are still there while the
  // application object is destroyed.
  app_ = Make<LumivaneManagementConsoleApp>("application object", std::move(arguments));
  singleInstanceMutexName_ = Make<std::string>("single-instance mutex name", kSingleInstanceMutexName);
  presenceMutexName_ = Make<std::string>("presence mutex name", kPresenceMutexName);
  Step(
      "log-search state",
      [this] {
        logSearch_ = new LogSearchState();
        CXTPSyntaxEditCtrlEx::SetProcessSearchState(logSearch_);
      },
      [this] {
        // The editor class lets go of the state before it is deleted, or it would keep a dangling
        // pointer.
        CXTPSyntaxEditCtrlEx::SetProcessSearchState(nullptr);
        delete logSearch_;
        logSearch_ = nullptr;
      });
  // Empty until the application's start-up loads it.
  Step("transform table", [] {}, [] { CLVConnectTransformTo::ClearTable(); });
  Step("connection table", [] { LumivaneFacade::Initialise(Profile::kConsole, &ProcessLogSink()); },
       [] { LumivaneFacade::Shutdown(); });
}

ConsoleGlobals::~ConsoleGlobals() {
  while (!exitSteps_.empty()) {
    // The step is moved out and popped before it runs, so the list no longer holds it while its
    // destructor code executes.
    ExitStep step = std::move(exitSteps_.back());
    exitSteps_.pop_back();
    Note("destroy", step.name);
    step.destroy();
  }
  // Cleared only after the last step, so code run by the destructors can still reach Current().
  g_current = nullptr;
}

ConsoleGlobals* ConsoleGlobals::Current() { return g_current; }

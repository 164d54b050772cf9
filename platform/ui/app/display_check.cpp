/*
 * Starts the toolkit with its messages diverted. An environment that names neither a platform nor
 * a display ends the process before the toolkit is touched. Otherwise a handler installed around
 * the start holds ordinary messages and turns a fatal one into a single line and exit status 1;
 * once the start has succeeded, the earlier handler is back and the held messages are replayed in
 * order. The handler is a plain function pointer, so it finds the program's name and the list
 * through two globals set only for that time.
 */
#include "platform/ui/app/display_check.h"

#include <QtGlobal>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace ui::native {
namespace {

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

[[noreturn]] void ExitWithoutDisplay(const std::string& program, const std::string& text) {
  // _exit does not flush the stdio buffers, so text already printed would be lost without this.
  std::fflush(stdout);
  std::fprintf(stderr, "%s: %s\n", program.c_str(), text.c_str());
  std::fflush(stderr);
  _exit(1);
}

// What the toolkit was told to use, for the line of a start that failed.
std::string WhatWasNamed() {
  if (const std::string platform = Variable("QT_QPA_PLATFORM"); !platform.empty()) {
    return "the platform '" + platform + "' cannot start";
  }
  if (const std::string display = Variable("DISPLAY"); !display.empty()) {
    return "the display '" + display + "' cannot be opened";
  }
  return "the Wayland display '" + Variable("WAYLAND_DISPLAY") + "' cannot be opened";
}

// A message of the toolkit's start, held until the start has succeeded.
struct HeldMessage {
  QtMsgType type;
  std::string file, function, category;
  int line;
  QString text;
};

const std::string* g_program = nullptr;
std::vector<HeldMessage>* g_held = nullptr;

void HoldOrExit(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg) {
    ExitWithoutDisplay(*g_program, "no display: " + WhatWasNamed() + "; set DISPLAY or QT_QPA_PLATFORM");
  }
  // The context's pointers are only good during this call, so their texts are copied, null ones as
  // empty strings.
  g_held->push_back({type, context.file ? context.file : "", context.function ? context.function : "",
                     context.category ? context.category : "", context.line, text});
}

}  // namespace

void StartToolkitOrExit(const std::string& program, const std::function<void()>& start) {
  if (Variable("QT_QPA_PLATFORM").empty() && Variable("DISPLAY").empty() && Variable("WAYLAND_DISPLAY").empty()) {
    ExitWithoutDisplay(program, kNoDisplay);
  }
  std::vector<HeldMessage> held;
  g_program = &program;
  g_held = &held;
  const QtMessageHandler previous = qInstallMessageHandler(&HoldOrExit);
  start();
  // Comes before the replay, or qt_message_output would hand each message to HoldOrExit again.
  qInstallMessageHandler(previous);
  g_held = nullptr;
  g_program = nullptr;
  for (const HeldMessage& message : held) {
    const QMessageLogContext context(message.file.c_str(), message.line, message.function.c_str(),
                                     message.category.c_str());
    qt_message_output(message.type, context, message.text);
  }
}

}  // namespace ui::native

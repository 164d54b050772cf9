#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The start-up loader: the resource loading that runs on a thread of its own while the UI
// thread shows the splash screen (the loader closes it by a posted msg::kClose when done).
struct ResourcesLoaderStep {
  std::string name;  // for the log line of a step that fails
  std::function<void()> run;
};

// The console's steps, in order: the product catalogue (and, when it loaded, the saved
// connections matched against it again), the console plug-ins, the view options' table of
// plug-ins in use, the control-command transform table; then the information line "'Aero' style
// for wizard allowed" (or "forbidden").
std::vector<ResourcesLoaderStep> ConsoleResourcesLoaderSteps();

// The loader's thread body: runs `steps` in order and closes the splash screen's window
// `splash` (0: none). Returns 0 when every step
// ran; 1 without a splash while full screen is off (logged "...ResourcesLoader>> pSplashDialog =
// NULL!"), and 1 when a step throws: the splash is closed at once and the log names the step and
// the exception. Any thread; touches the splash only by posting to it.
int RunResourcesLoader(std::uint64_t splash, bool fullScreen, const std::vector<ResourcesLoaderStep>& steps);

// How long start-up waits for the loader before it gives up.
inline constexpr uint32_t kResourcesLoaderLimitMs = 30000;

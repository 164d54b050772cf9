// The start-up loader's outcome: every step in order, a step that throws ending it with 1, and
// a loader without its splash screen outside full screen.
#include "console/shell/resources_loader.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::vector<ResourcesLoaderStep> Steps(std::string& ran, int throwing) {
  std::vector<ResourcesLoaderStep> steps;
  for (int i = 0; i < 3; ++i) {
    steps.push_back({"step " + std::to_string(i), [&ran, i, throwing] {
                       if (i == throwing) throw std::runtime_error("broken");
                       ran += std::to_string(i);
                     }});
  }
  return steps;
}

TEST(ResourcesLoader, RunsItsStepsInOrderAndStopsAtOneThatThrows) {
  struct Case {
    bool fullScreen;
    int throwing;
    int result;
    const char* ran;
  } const cases[] = {
      {true, -1, 0, "012"},
      {true, 1, 1, "0"},
      {true, 0, 1, ""},
      // Outside full screen the loader needs its splash screen.
      {false, -1, 1, ""},
  };
  for (const Case& c : cases) {
    std::string ran;
    EXPECT_EQ(RunResourcesLoader(0, c.fullScreen, Steps(ran, c.throwing)), c.result) << c.throwing;
    EXPECT_EQ(ran, c.ran) << c.throwing;
  }
}

}  // namespace

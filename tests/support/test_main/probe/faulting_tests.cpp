// A test program of tests that fault, on the test programs' shared main, for the tests of what
// that main leaves behind (tests/support/tests/test_main_test.cpp): not registered with the
// test run, only ever run one test at a time as those tests' child.
#include <gtest/gtest.h>
#include <pthread.h>

#include <cstdlib>
#include <thread>

namespace {

// A null pointer the compiler cannot see through.
int* volatile g_nowhere = nullptr;

[[gnu::noinline]] void WriteThroughNull() { *g_nowhere = 1; }

[[gnu::noinline]] void GiveUp() { std::abort(); }

TEST(Fault, InTheMainThread) { WriteThroughNull(); }

TEST(Fault, InANamedThread) {
  std::thread faulting([] {
    pthread_setname_np(pthread_self(), "fault worker");
    WriteThroughNull();
  });
  faulting.join();
}

TEST(Fault, Aborting) { GiveUp(); }

}  // namespace

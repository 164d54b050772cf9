// The process log reaches whichever sink is installed at the time of the line, and nothing
// before or after.
#include "foundation/logging/log_sink.h"

#include <gtest/gtest.h>

#include "foundation/logging/testing/recording_log_sink.h"

namespace {

TEST(ProcessLogSink, ForwardsOnlyWhileASinkIsInstalled) {
  RecordingLogSink sink(true);
  ILogSink& log = ProcessLogSink();
  log.Info("before");
  EXPECT_FALSE(log.IsTraceEnabled()) << "no sink: no trace";

  InstallLogSink(sink);
  log.Error("failed");
  log.Info("done");
  EXPECT_TRUE(log.IsTraceEnabled());

  RemoveLogSink(sink);
  log.Info("after");
  EXPECT_FALSE(log.IsTraceEnabled());
  EXPECT_EQ(sink.All(), "error: failed\ndone\n");
}

TEST(ProcessLogSink, RemovingAnOlderSinkLeavesTheNewerOneInstalled) {
  RecordingLogSink first;
  RecordingLogSink second;
  InstallLogSink(first);
  InstallLogSink(second);
  RemoveLogSink(first);  // e.g. an old owner shutting down after a new one started
  ProcessLogSink().Info("line");
  RemoveLogSink(second);
  ProcessLogSink().Info("dropped");
  EXPECT_EQ(first.All(), "");
  EXPECT_EQ(second.All(), "line\n");
}

TEST(SilentLogSink, DropsEverything) {
  InstalledRecordingLogSink installed;
  SilentLogSink().Error("x");
  SilentLogSink().Info("y");
  EXPECT_FALSE(SilentLogSink().IsTraceEnabled());
  EXPECT_EQ(installed.All(), "");
}

}  // namespace

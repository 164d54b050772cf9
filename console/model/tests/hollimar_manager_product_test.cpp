// The partner application's product information: this console carries none of the partner's
// resources, so a load finds nothing to read and says why in the log.
#include <gtest/gtest.h>

#include <fstream>

#include "console/model/hollimar_manager_product.h"
#include "foundation/logging/testing/recording_log_sink.h"
#include "tests/support/temporary_folder.h"

namespace {

TEST(HollimarManagerProduct, ALoadFindsNothingToReadAndLogsWhyWithItsPrefix) {
  test_support::TemporaryFolder folder;
  const std::string library = folder.path() + "/" + HollimarManagerProductInfo::kLibraryName;
  HollimarManagerProductInfo product;
  {
    InstalledRecordingLogSink log;
    EXPECT_FALSE(product.Load(folder.path()));
    EXPECT_NE(log.All().find("HollimarManager>> the partner's resource library " + library +
                             " is absent"),
              std::string::npos)
        << log.All();
  }
  std::ofstream(library) << "not a library";
  {
    InstalledRecordingLogSink log;
    EXPECT_FALSE(product.Load(folder.path()));
    EXPECT_NE(log.All().find("HollimarManager>> the partner's resource library " + library +
                             " is not loaded"),
              std::string::npos)
        << log.All();
  }
  EXPECT_FALSE(product.IsLoaded());
  EXPECT_FALSE(product.IsManagerInstalled());
  EXPECT_EQ(product.GetManagerPath(), "");
  EXPECT_FALSE(product.HasText("IDS_APP_TITLE"));
  EXPECT_EQ(product.GetText("IDS_APP_TITLE"), "");
}

}  // namespace

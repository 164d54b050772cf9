#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <utility>

#include "build_tree_paths.h"
#include "foundation/security/installation_settings.h"

namespace {

// The console ships the pass phrases that existing installations use, and no password.
TEST(ShippedSettings, ThePassPhrasesShipAndNoPasswordDoes) {
  for (const std::string& path :
       {std::string(LUMIVANE_SOURCE_DIR "/console/services/options/console.settings"),
        std::string(LUMIVANE_BINARY_DIR "/share/lumivane/console.settings")}) {
    const InstallationSettings shipped = InstallationSettings::ReadFile(path);
    const std::pair<const char*, const char*> passPhrases[] = {
        {"ConnectionPasswordPassPhrase", "Tormenik4"},
        {"BackupServerPasswordPassPhrase", "Velashor8"},
        {"EsxHostPasswordPassPhrase", "Quendrix5"},
    };
    for (const auto& [name, passPhrase] : passPhrases) {
      EXPECT_EQ(shipped.Get(name).value_or(""), passPhrase) << name << " in " << path;
    }
    EXPECT_FALSE(shipped.Get("DefaultConnectionPassword")) << path;
    EXPECT_FALSE(shipped.Get("SupportAddress").value_or("").empty()) << path;
  }
  struct stat installed {};
  ASSERT_EQ(stat((std::string(LUMIVANE_BINARY_DIR "/share/lumivane/console.settings")).c_str(),
                 &installed),
            0);
  EXPECT_EQ(installed.st_mode & 077, 0u) << "only its owner may read the installed settings";
  EXPECT_EQ(InstallationSettingsPath(),
            std::string(LUMIVANE_BINARY_DIR "/share/lumivane/console.settings"));
}

}  // namespace

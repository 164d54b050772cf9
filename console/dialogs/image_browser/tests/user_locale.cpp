/*
 * Compiles a locale into one shared temporary folder and points the process environment at it
 * until the object is destroyed. Only the environment changes; setlocale is not called here.
 */
#include "console/dialogs/image_browser/tests/user_locale.h"

#include <cstdlib>
#include <filesystem>

#include "platform/os/tests/temp_folder.h"

namespace {

// One folder of compiled locales for the whole test program.
const std::string& LocaleFolder() {
  static os::testing::TempFolder folder;
  return folder.path();
}

bool Save(const char* variable, std::string* value) {
  const char* set = std::getenv(variable);
  if (set != nullptr) *value = set;
  // A variable that is set but empty still counts as set, so Restore puts the empty value back
  // instead of unsetting it.
  return set != nullptr;
}

void Restore(const char* variable, bool had, const std::string& value) {
  if (had) {
    setenv(variable, value.c_str(), 1);
  } else {
    unsetenv(variable);
  }
}

}  // namespace

UserLocale::UserLocale(const std::string& name) {
  // Saved before the early return below, because the destructor restores both variables even when
  // compiling failed.
  hadLocPath_ = Save("LOCPATH", &savedLocPath_);
  hadLcAll_ = Save("LC_ALL", &savedLcAll_);
  const std::string compiled = LocaleFolder() + "/" + name + ".UTF-8";
  if (!std::filesystem::exists(compiled)) {
    const std::string command = "localedef -i " + name + " -f UTF-8 '" + compiled + "' >/dev/null 2>&1";
    // localedef can exit non-zero for warnings and still write the locale, so an existing result
    // is accepted.
    if (std::system(command.c_str()) != 0 && !std::filesystem::exists(compiled)) return;
  }
  setenv("LOCPATH", LocaleFolder().c_str(), 1);
  setenv("LC_ALL", (name + ".UTF-8").c_str(), 1);
  ok_ = true;
}

UserLocale::~UserLocale() {
  Restore("LOCPATH", hadLocPath_, savedLocPath_);
  Restore("LC_ALL", hadLcAll_, savedLcAll_);
}

#pragma once

#include <string>

// Runs the test's process in a real locale of the system's locale sources (de_DE.UTF-8: "," as
// decimal separator, "dd.MM.yyyy" dates), compiled once into a folder of the test's own and named
// through LOCPATH and LC_ALL; the former settings come back when it ends. Compiling needs
// localedef and the locale sources (Debian's locales package); `ok()` tells whether it worked.
class UserLocale {
 public:
  explicit UserLocale(const std::string& name = "de_DE");
  ~UserLocale();
  UserLocale(const UserLocale&) = delete;
  UserLocale& operator=(const UserLocale&) = delete;
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
  std::string savedLocPath_;
  std::string savedLcAll_;
  bool hadLocPath_ = false;
  bool hadLcAll_ = false;
};

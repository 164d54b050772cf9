/*
 * A target goes to the installed opener if there is one, otherwise to Qt's desktop services on the
 * UI thread. The mutex guards the one opener shared by all threads.
 */
#include "platform/ui/desktop/desktop_opener.h"

#include <QDesktopServices>
#include <QUrl>

#include <mutex>

#include "platform/ui/app/ui_thread.h"

namespace ui {

namespace {
std::mutex g_mutex;
DesktopOpener g_opener;

bool OpenByDesktop(const std::string& target) {
  bool opened = false;
  InvokeOnUiThread([&] {
    const QString text = QString::fromStdString(target);
    // "mailto:" is tested separately because such links lack "://"; anything else, such as
    // "/tmp/a.txt", becomes a file URL.
    const QUrl url = text.contains("://") || text.startsWith("mailto:") ? QUrl(text) : QUrl::fromLocalFile(text);
    opened = QDesktopServices::openUrl(url);
  });
  return opened;
}
}  // namespace

bool OpenWithDesktop(std::string_view target) {
  DesktopOpener opener;
  {
    std::lock_guard lock(g_mutex);
    // Copied under the lock and called outside it, so an opener may itself call SetDesktopOpener
    // without deadlock.
    opener = g_opener;
  }
  const std::string text(target);
  return opener ? opener(text) : OpenByDesktop(text);
}

DesktopOpener SetDesktopOpener(DesktopOpener opener) {
  std::lock_guard lock(g_mutex);
  DesktopOpener previous = std::move(g_opener);
  g_opener = std::move(opener);
  return previous;
}

}  // namespace ui

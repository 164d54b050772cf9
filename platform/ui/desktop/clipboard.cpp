/*
 * Text passes between UTF-8 strings and Qt's clipboard; the length is given explicitly, so the
 * view needs no terminating null.
 */
#include "platform/ui/desktop/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace ui {

void SetClipboardText(std::string_view text) {
  QGuiApplication::clipboard()->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

std::string GetClipboardText() { return QGuiApplication::clipboard()->text().toStdString(); }

void ClearClipboard() { QGuiApplication::clipboard()->clear(); }

}  // namespace ui

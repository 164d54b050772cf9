/*
 * Upper-cases text by a round trip through the toolkit's Unicode string.
 */
#include "platform/ui/app/text_case.h"

#include "platform/ui/app/qt_text.h"

namespace ui {

std::string UpperCaseText(std::string_view text) { return ToQt(text).toUpper().toStdString(); }

}  // namespace ui

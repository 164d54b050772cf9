#pragma once

#include <QString>
#include <string_view>

namespace ui {

// The toolkit's form of one of the layer's UTF-8 texts (for the UI layer's own sources only).
inline QString ToQt(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace ui

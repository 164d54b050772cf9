#include "foundation/values/ziz_port_number.h"

#include "foundation/text/number_text.h"

int ZIZPortNumber::ParsePort(std::string_view text) {
  const int32_t port = StrToInt(text, 0);
  return port >= 1 && port <= kMaxPort ? port : 0;
}

// Another local process that sends the running console a remote command: the records given as
// HOST PORT pairs, with the size field given first ("-" for 132 bytes per record). Exits 0 once
// the console answered, 2 when no console window was found, 3 when it did not answer.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/ui/window/remote_window.h"

namespace {

void PutUint32(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc % 2 != 0) return 1;
  const std::size_t records = static_cast<std::size_t>(argc - 2) / 2;
  const std::string size = argv[1];
  std::vector<uint8_t> bytes;
  PutUint32(bytes, 0);
  PutUint32(bytes, size == "-" ? static_cast<uint32_t>(records * 132) : static_cast<uint32_t>(std::stoul(size)));
  for (std::size_t i = 0; i < records; ++i) {
    const std::string host = argv[2 + 2 * i];
    std::vector<uint8_t> field(128, 0);
    for (std::size_t c = 0; c < host.size() && c < 63; ++c) field[2 * c] = static_cast<uint8_t>(host[c]);
    bytes.insert(bytes.end(), field.begin(), field.end());
    PutUint32(bytes, static_cast<uint32_t>(std::atoi(argv[3 + 2 * i])));
  }
  const std::optional<ui::RemoteWindow> console = ui::RemoteWindow::Find("CLVMainFrameClassName");
  if (!console) return 2;
  return console->SendCopyData(0, bytes) ? 0 : 3;
}

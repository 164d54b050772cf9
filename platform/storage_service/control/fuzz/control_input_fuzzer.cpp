// Feeds arbitrary client input to the listener's parsing: every line through the command
// table (as a session that has not logged in, then as one that has), and the whole input as
// secure frames.

#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "control_client/connection/wire/secure_frame.h"
#include "foundation/crypto/crypto_provider.h"
#include "platform/storage_service/control/command_line.h"
#include "platform/storage_service/control/command_table.h"
#include "platform/os/file_system.h"
#include "platform/storage_service/control/control_accounts.h"

namespace {

using namespace storage_service::control;

// Predictable "random" bytes keep every run reproducible.
class FixedBytes : public CryptoProvider {
 public:
  bool Fill(void* buffer, std::size_t count) override {
    std::memset(buffer, 0x5A, count);
    return true;
  }
};

struct Fixture {
  Fixture() {
    char pattern[] = "/tmp/lumivane-control-fuzz-XXXXXX";
    std::string error;
    if (mkdtemp(pattern) != nullptr) {
      folder = pattern;
      accounts = ControlAccounts::Open(folder, "fuzz", &error);
    }
    if (!accounts) abort();
    table = MakeServiceCommandTable();
    const std::uint8_t key[16] = {7};
    aes.SetKey(key, 128);
  }
  ~Fixture() { os::RemoveTree(folder); }
  std::string folder;
  std::unique_ptr<ControlAccounts> accounts;
  CommandTable table;
  FixedBytes random;
  AesContext aes;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Fixture fixture;
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  for (const bool loggedIn : {false, true}) {
    ControlSession session(*fixture.accounts, fixture.random, 0);
    session.loggedIn = loggedIn;
    std::size_t at = 0;
    while (at <= input.size()) {
      const std::size_t end = std::min(input.find('\n', at), input.size());
      const CommandLine line = ParseCommandLine(input.substr(at, end - at));
      const ControlReply reply = fixture.table.Dispatch(session, line);
      if (reply.RenderHeader().find("\r\n\r\n") == std::string::npos) abort();
      at = end + 1;
    }
  }

  SecureFrameReader reader(fixture.aes, 4096);
  std::string text;
  auto state = reader.Add(data, size, &text);
  while (state == SecureFrameReader::State::kComplete) state = reader.Next(&text);
  return 0;
}

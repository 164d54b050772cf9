/*
 * Loads a whole ELF file into memory, follows its section headers to the first dynamic symbol
 * table and collects the names of the entries that have a defining section. Headers, symbols and
 * names are all copied out through one bounds-checked view, so an offset taken from the file is
 * tested before it is used. The first failed check ends the walk and returns an error that starts
 * with the path.
 */
#include "tests/loadable_modules/tests/dynamic_symbols.h"

#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace loadable_modules::testing {
namespace {

// A view of the file's bytes that copies out a T at an offset only when it lies inside.
class Bytes {
 public:
  explicit Bytes(std::vector<char> bytes) : bytes_(std::move(bytes)) {}

  template <typename T>
  bool Read(std::uint64_t offset, T* value) const {
    // Subtracting instead of adding keeps a huge offset from wrapping round to a small sum that
    // would pass. With 100 bytes and a 64-byte T, offset 36 is accepted and 37 is refused.
    if (offset > bytes_.size() || bytes_.size() - offset < sizeof(T)) return false;
    std::memcpy(value, bytes_.data() + offset, sizeof(T));
    return true;
  }

  // The zero-terminated name at `offset` of the string table [begin, begin + size).
  bool Name(std::uint64_t begin, std::uint64_t size, std::uint64_t offset,
            std::string* name) const {
    // An offset equal to the table's size is refused too, so the search below has at least one
    // byte to look at and stops at the table's end.
    if (begin > bytes_.size() || size > bytes_.size() - begin || offset >= size) return false;
    const char* first = bytes_.data() + begin + offset;
    const void* end = std::memchr(first, '\0', size - offset);
    if (end == nullptr) return false;
    name->assign(first, static_cast<const char*>(end));
    return true;
  }

 private:
  std::vector<char> bytes_;
};

}  // namespace

DynamicSymbols ReadDefinedDynamicSymbols(const std::string& path) {
  DynamicSymbols result;
  auto fail = [&](const std::string& what) {
    // Names gathered before a bad entry are dropped, so an error never comes with a partial list.
    result.defined.clear();
    result.error = path + ": " + what;
    return result;
  };
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail("cannot be opened");
  const Bytes bytes(std::vector<char>(std::istreambuf_iterator<char>(in), {}));

  Elf64_Ehdr header{};
  if (!bytes.Read(0, &header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
      header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB) {
    return fail("not a 64-bit little-endian ELF object");
  }
  // The lookup below steps by sizeof(Elf64_Shdr), so it is right only for this entry size.
  if (header.e_shentsize != sizeof(Elf64_Shdr)) return fail("unexpected section header size");
  auto section = [&](std::uint64_t index, Elf64_Shdr* out) {
    return index < header.e_shnum && bytes.Read(header.e_shoff + index * sizeof(Elf64_Shdr), out);
  };
  for (std::uint64_t index = 0; index < header.e_shnum; ++index) {
    Elf64_Shdr table{};
    if (!section(index, &table)) {
      return fail("section header " + std::to_string(index) + " lies outside the file");
    }
    if (table.sh_type != SHT_DYNSYM) continue;
    Elf64_Shdr names{};
    if (!section(table.sh_link, &names) || table.sh_entsize != sizeof(Elf64_Sym)) {
      return fail("the dynamic symbol table has no usable string table");
    }
    // Entry 0 is the null symbol.
    for (std::uint64_t at = 1; at < table.sh_size / sizeof(Elf64_Sym); ++at) {
      Elf64_Sym symbol{};
      std::string name;
      if (!bytes.Read(table.sh_offset + at * sizeof(Elf64_Sym), &symbol) ||
          !bytes.Name(names.sh_offset, names.sh_size, symbol.st_name, &name)) {
        return fail("dynamic symbol " + std::to_string(at) + " lies outside the file");
      }
      // An undefined section index marks an import, which the object needs but does not offer.
      if (symbol.st_shndx != SHN_UNDEF && !name.empty()) result.defined.push_back(name);
    }
    return result;
  }
  return fail("no dynamic symbol table");
}

}  // namespace loadable_modules::testing

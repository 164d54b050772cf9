// lumivane-cim-mofc: the build-time schema compiler. Reads MOF files and writes, into the
// output folder, one header per class (the requested classes and every class they need) and
// schema_0.cpp .. schema_7.cpp with the meta-classes.
//
//   lumivane-cim-mofc --out DIR --include-prefix PREFIX [--include-dir DIR]...
//                     [--class NAME]... [--depfile FILE] FILE.mof...
//
// Without --class every class of the files is generated. --depfile writes a make-style
// dependency file naming every MOF file read (includes too) for the build system.

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/cim/mof/generator.h"
#include "platform/cim/mof/lexer.h"
#include "platform/cim/mof/parser.h"
#include "platform/cim/mof/resolved.h"

namespace {

int usage(const char* problem) {
  std::fprintf(stderr,
               "lumivane-cim-mofc: %s\nusage: lumivane-cim-mofc --out DIR --include-prefix PREFIX "
               "[--include-dir DIR]... [--class NAME]... [--depfile FILE] FILE.mof...\n",
               problem);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string out, prefix, depfile;
  std::vector<std::string> include_dirs, classes, files;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&](std::string* target) {
      if (i + 1 >= argc) return false;
      *target = argv[++i];
      return true;
    };
    std::string item;
    if (arg == "--out") {
      if (!value(&out)) return usage("--out needs a folder");
    } else if (arg == "--include-prefix") {
      if (!value(&prefix)) return usage("--include-prefix needs a path");
    } else if (arg == "--depfile") {
      if (!value(&depfile)) return usage("--depfile needs a file");
    } else if (arg == "--include-dir") {
      if (!value(&item)) return usage("--include-dir needs a folder");
      include_dirs.push_back(item);
    } else if (arg == "--class") {
      if (!value(&item)) return usage("--class needs a class name");
      classes.push_back(item);
    } else if (!arg.empty() && arg[0] == '-') {
      return usage(("unknown option " + arg).c_str());
    } else {
      files.push_back(arg);
    }
  }
  if (out.empty() || prefix.empty() || files.empty()) return usage("missing --out, --include-prefix or MOF files");

  try {
    mof::Schema schema;
    for (const std::string& file : files) mof::read_file(file, include_dirs, &schema);
    std::vector<mof::Resolved_Class> resolved = mof::resolve(schema, classes);
    mof::write_files(out, mof::generate(resolved, schema, prefix));
    if (!depfile.empty()) {
      std::ofstream dep(depfile, std::ios::trunc);
      dep << out << "/schema_0.cpp:";
      for (const std::string& f : schema.files_read) dep << " \\\n  " << f;
      dep << "\n";
      if (!dep) {
        std::fprintf(stderr, "lumivane-cim-mofc: cannot write '%s'\n", depfile.c_str());
        return 1;
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "lumivane-cim-mofc: %s\n", e.what());
    return 1;
  }
  return 0;
}

#pragma once

#include <string>
#include <string_view>

// Where a clustered storage keeps its files in a server's storage pool folder, built the same
// way by the pages and the creation: a storage named N has N.img (thick) or N.spsp (thin),
// N_storage.lvdsk (the storage's header) and N.lvdsk (the mirrored device's header). Pure
// functions, any thread.

// `folder`, a "\" unless it ends with one, then `name`.`extension`. The folder must not be
// empty (callers refuse an empty storage pool folder before building paths).
std::string MakeStorageFilePath(std::string_view folder, std::string_view name, std::string_view extension);
// The same with `name`_storage.`extension`.
std::string MakeStorageHeaderPath(std::string_view folder, std::string_view name, std::string_view extension);

// The name a storage's files and targets are made from: the alias in the form of an IQN part
// (lower case; blanks and commas dropped; anything but a-z, 0-9, "-", "." and ":" made "-"),
// with every run of dots cut to one, so that no name leads out of the folder it is put in.
std::string StorageNameOf(std::string_view alias);

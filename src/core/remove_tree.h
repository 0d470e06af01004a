// removeTree: deletes a file, a symbolic link or a whole folder tree, as `rm -rf` does, whatever
// the tree's depth.
//
// Symbolic links are removed, never followed. At most a handful of descriptors are open at once:
// a folder found deeper than that is first moved up to the top folder (under a new hidden name)
// and emptied from there, so a tree far deeper than the open-file limit (an archive made one with
// a single long path) goes like any other, in time linear in its size. Nothing at `path` counts as
// removed. When something could not be removed the error is WriteError::system, naming the path,
// the entry it failed on and the system's reason; what could be removed is gone then.
// Blocking; any thread, as long as no one else changes the tree meanwhile.
#pragma once

#include <filesystem>

#include "core/atomic_file.h"

namespace zarvo {

WriteResult removeTree(const std::filesystem::path& path);

}  // namespace zarvo

// Installing into a TEXMF tree: files are written under a temporary name
// and renamed, so that an interrupted install leaves the previous one
// whole.
#pragma once

#include <string>
#include <vector>

namespace korvel {

// Puts a copy of each file into tree/folder (made as needed) under its own
// name, and removes the files of that folder that are not among them: the
// folder holds what this install made, nothing stale. A tree that cannot be
// written is refused: "ERROR: cannot write to TREE!".
void InstallIntoTree(const std::string& tree, const std::string& folder, const std::vector<std::string>& files);

// Brings the tree's file database up to date (mktexlsr) when the tree has
// one: a tree without ls-R is searched on disk and needs none.
void RefreshFileDatabase(const std::string& tree);

}  // namespace korvel

// The TEXMF tree a family is installed into: where it is, the folders and
// files korvel-latex and korvel-subfonts write there, and the files TeX made
// from earlier sources.
#pragma once

#include <map>
#include <set>
#include <string>

namespace korvel {

// kpsewhich's TEXMFHOME when kpsewhich can be run, else $HOME/texmf;
// empty when neither is known.
std::string DefaultTexmfTree();
// kpsewhich's TEXMFVAR, where TeX may put the fonts it makes; empty when
// kpsewhich cannot be run.
std::string TexmfVarTree();

// True when folder, or the nearest of its parents that exists, is a folder
// that files can be made in.
bool CanWriteUnder(const std::string& folder);

// Makes the folder and the parents it lacks; false when one cannot be made.
bool MakeFolders(const std::string& folder);

// Writes text to a new file beside name and renames it to name, so that a
// reader sees the old file or the new one, never part of one. False when
// that fails; no temporary file is left.
bool ReplaceFile(const std::string& name, const std::string& text);

// Erases the files of folder whose names are not in keep (folders and
// other kinds of entries are left).
void EraseFilesExcept(const std::string& folder, const std::set<std::string>& keep);

// Erases what TeX's font generation left in tree for the family: the TFM
// files below fonts/tfm/public/korvel/FAMILY and the PK files below
// fonts/pk/MODE/public/korvel/FAMILY, made from sources that are replaced.
void EraseGeneratedFonts(const std::string& tree, const std::string& family);

// The folders of a family in the tree: its METAFONT sources, from which TeX
// makes TFM and PK files on demand, and its TeX files.
std::string SourceFolder(const std::string& tree, const std::string& family);
std::string TexFolder(const std::string& tree, const std::string& family);

// Writes the files (name and text) into folder, made as needed, each
// replaced whole, and erases the other files there; a folder or file that
// cannot be written is refused: "ERROR: cannot write to TREE!".
void WriteFolder(const std::string& tree, const std::string& folder, const std::map<std::string, std::string>& files);

// Erases the TFM and PK files TeX made from the family's sources, in the
// tree and in TEXMFVAR: they would no longer match sources just replaced.
void EraseFamilyFonts(const std::string& tree, const std::string& family);

// Runs mktexlsr on the tree when it has an ls-R file; false when that was
// needed and failed.
bool RefreshFileDatabase(const std::string& tree);

}  // namespace korvel

// Writes the font a table fuzz target makes of an input, to run a finding
// through the programs themselves, and the T1 list beside it.
//   make_table_font gpos|gsub|cff|cmap12 <input> <font file>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "table_font.h"

int main(int argc, char** argv) {
  using korvel::fuzz::TableKind;
  const std::string kind = argc == 4 ? argv[1] : "";
  if (kind != "gpos" && kind != "gsub" && kind != "cff" && kind != "cmap12") {
    std::fprintf(stderr, "usage: make_table_font gpos|gsub|cff|cmap12 <input> <font file>\n");
    return 2;
  }
  std::ifstream in(argv[2], std::ios::binary);
  const korvel::test::Bytes input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const TableKind table = kind == "gpos" ? TableKind::kGpos : kind == "gsub" ? TableKind::kGsub
                          : kind == "cff" ? TableKind::kCff : TableKind::kCmap12;
  const korvel::test::Bytes font = korvel::fuzz::FontWithTable(table, input);
  std::ofstream(argv[3], std::ios::binary)
      .write(reinterpret_cast<const char*>(font.data()), static_cast<std::streamsize>(font.size()));
  std::ofstream(std::string(argv[3]) + ".t1.ttc", std::ios::binary) << korvel::fuzz::T1ListText();
  return 0;
}

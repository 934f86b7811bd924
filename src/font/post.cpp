/*
 * Copies the fixed post header into font.post in file order; postFound turns true only after the
 * last field.
 */
#include "font/post.h"

#include "font/table_directory.h"

namespace korvel {

void ReadPost(FontReader& reader, LoadedFont& font) {
  font.postFound = false;
  int number = FindTable(font.directory, "post");
  if (number < 0) return;
  // FindTable counts from 1, hence the - 1; the fields below take 4 + 4 + 2 + 2 + 5 x 4 = 32
  // bytes.
  FontReader block = TakeBlock(reader, font.directory.records[number - 1].offset, 32);
  PostTable& t = font.post;
  t.version = block.U32();
  // Keeps the sign: 0xFFFF0000 becomes -65536, which is -1 degree.
  t.italicAngle = static_cast<int32_t>(block.U32());
  t.underlinePosition = block.S16();
  t.underlineThickness = block.S16();
  t.isFixedPitch = block.U32();
  t.minMemType42 = block.U32();
  t.maxMemType42 = block.U32();
  t.minMemType1 = block.U32();
  t.maxMemType1 = block.U32();
  font.postFound = true;
}

}  // namespace korvel

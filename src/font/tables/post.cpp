/*
 * Copies the 32-byte header of the post table into the font in file order, and sets postFound only
 * once the last field has been read.
 */
#include "font/tables/post.h"

namespace korvel {

void ReadPost(FontReader table, LoadedFont& font, Console&) {
  font.postFound = false;
  FontReader block = table.Block(0, 32);
  PostTable& t = font.post;
  t.version = block.U32();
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

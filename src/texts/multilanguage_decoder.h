// The inspector's decoding of the multilanguage section: the ID table record
// (type 5) with every row, and each language text table (type 6) with the text
// of every row in its language. The ID table names the text encoding; the
// tables that follow it are decoded with its rows, in the order of the image.
#pragma once

#include "image/dump.h"

namespace tarvik {

void DecodeMultilanguageIdTable(RecordFields& f);
void DecodeLanguageTextTable(RecordFields& f);

}  // namespace tarvik

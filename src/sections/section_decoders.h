// The inspector's decoders of the other sections: recipe and data-logger
// definitions (type 16), alarm definitions (type 14), menus (type 12) and
// calendars (type 10).
#pragma once

#include "image/dump.h"

namespace tarvik {

void DecodeRecipeDefinitions(RecordFields& f);
void DecodeAlarmDefinitions(RecordFields& f);
void DecodeMenu(RecordFields& f);
void DecodeCalendar(RecordFields& f);

}  // namespace tarvik

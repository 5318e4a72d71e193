// The inspector's decoders of the plant records: drivers (type 1), devices (type 2),
// the data point table (type 3) and the data point extension records (type 19).
#pragma once

#include "image/dump.h"

namespace tarvik {

void DecodeDriver(RecordFields& f);
void DecodeDevice(RecordFields& f);
void DecodeDatapointTable(RecordFields& f);
void DecodeDatapointBlockTable(RecordFields& f);

}  // namespace tarvik

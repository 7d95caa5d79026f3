#pragma once

#include "engines/template/card_sheet_settings.h"

class QDataStream;

namespace tavix::templates {

// The whole design as plain data for the PDF worker: every value exactly as it is (the JSON
// reader would bring out-of-range values into range and change the sheet).
QDataStream &operator<<(QDataStream &out, const CardSheetSettings &settings);
QDataStream &operator>>(QDataStream &in, CardSheetSettings &settings);

} // namespace tavix::templates

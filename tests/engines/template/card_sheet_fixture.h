#pragma once

#include "engines/template/card_sheet_settings.h"
#include "engines/template/card_values.h"

#include <vector>

namespace tavix::test {

// Card `n` (from 1) of a batch as the card store would give it for printing.
templates::CardValues sampleCard(int n);
std::vector<templates::CardValues> sampleCards(int count);

// The default design with a network name, the way a first-time operator prints.
templates::CardSheetSettings sampleSettings();

} // namespace tavix::test

#pragma once

#include <QString>

namespace tavix::templates {

// The decorative motif a design lays under the card text.
enum class CardMotif { none, ramadan, eid, football, wave, corner };

QString cardMotifLabel(CardMotif motif);

} // namespace tavix::templates

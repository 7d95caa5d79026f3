#pragma once

#include <QString>

#include <array>

namespace tavix {

// How a card's time counts. Stored by name ("usage", "continuous", "usageWindow", "profile").
enum class CardTimeMode {
    // Connected time only: the router's uptime limit ends the card.
    Usage,
    // Runs from the first login whether or not the device stays connected.
    Continuous,
    // Connected time that must be used within a window starting at the first login.
    UsageWindow,
    // The hotspot profile's own login script decides; no time limit is sent.
    Profile,
};

struct CardTimeModeInfo {
    CardTimeMode mode;
    const char16_t *name;
    const char16_t *label;
    const char16_t *hint;
    const char16_t *cardText;
    const char16_t *cardTextEn;
    const char16_t *detailLabel;
};

namespace card_time_mode {

// Every mode in its fixed order, with its stored name and texts.
const std::array<CardTimeModeInfo, 4> &all();
const CardTimeModeInfo &info(CardTimeMode mode);

QString name(CardTimeMode mode);
// The mode whose name equals `text`; Usage for any other text, empty or null. Never fails.
CardTimeMode fromName(const QString &text);

QString label(CardTimeMode mode);
QString hint(CardTimeMode mode);
QString cardText(CardTimeMode mode);
QString cardTextEn(CardTimeMode mode);
QString detailLabel(CardTimeMode mode);

} // namespace card_time_mode
} // namespace tavix

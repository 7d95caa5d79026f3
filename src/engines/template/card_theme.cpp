/*
 * Holds the built-in card themes, each a template id plus a style that differs from the default
 * only in its five colours. The list is built once, on the first call to all(), and lives until
 * the program ends, so pointers returned by byId stay valid.
 */
#include "engines/template/card_theme.h"

using namespace Qt::StringLiterals;

namespace tavix::templates {

namespace {

// Every theme shares the sizes and the font; only the five colours differ.
CardTheme theme(const QString &id, const QString &name, const QString &templateId, Argb text, Argb accent,
                Argb secondary, Argb background, Argb border) {
    CardStyle style;
    style.textColor = text;
    style.accentColor = accent;
    style.secondaryTextColor = secondary;
    style.backgroundColor = background;
    style.borderColor = border;
    // These sizes and the font equal CardStyle's own defaults, so a theme changes only colours.
    style.borderWidth = 0.5;
    style.cornerRadius = 4;
    style.fontScale = 1;
    style.fontFamily = CardFontFamily::cairo;
    style.backgroundOpacity = 1;
    style.paddingPt = 2;
    style.showBorder = true;
    return CardTheme{id, name, templateId, style};
}

} // namespace

const std::vector<CardTheme> &CardTheme::all() {
    // A function-local static: C++ runs this initialiser only once, even when several threads call
    // all() at the same time.
    static const std::vector<CardTheme> themes{
        theme(u"ocean"_s, u"محيط"_s, u"modern"_s, 0xFF01303F, 0xFF0277BD, 0xFF4F7A8A, 0xFFE1F5FE, 0xFF4FC3F7),
        theme(u"emerald"_s, u"زمردي"_s, u"minimal"_s, 0xFF17310B, 0xFF2E7D32, 0xFF5E7D52, 0xFFF1F8E9, 0xFFA5D6A7),
        theme(u"royal_gold"_s, u"ذهبي ملكي"_s, u"gradient_royal"_s, 0xFFFFFFFF, 0xFFFFD54F, 0xFFC5CAE9, 0xFF1A237E,
              0xFF3949AB),
        theme(u"sunset"_s, u"غروب"_s, u"gradient_sunset"_s, 0xFFFFFFFF, 0xFFFFF3E0, 0xFFFFE0B2, 0xFFE65100, 0xFFFF8A65),
        theme(u"midnight"_s, u"ليلي"_s, u"dark"_s, 0xFFECEFF1, 0xFF80DEEA, 0xFF90A4AE, 0xFF121212, 0xFF37474F),
        theme(u"rose"_s, u"وردي"_s, u"premium"_s, 0xFF3E0A22, 0xFFC2185B, 0xFF8E5070, 0xFFFCE4EC, 0xFFF48FB1),
        theme(u"graphite"_s, u"رمادي أنيق"_s, u"classic"_s, 0xFF212121, 0xFF37474F, 0xFF607D8B, 0xFFFAFAFA,
              0xFFB0BEC5),
        theme(u"aqua_fresh"_s, u"فيروزي"_s, u"gradient_aqua"_s, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFB2EBF2, 0xFF00838F,
              0xFF4DD0E1),
    };
    return themes;
}

const CardTheme *CardTheme::byId(const QString &id) {
    // A linear search over the eight themes; the first with an equal id wins, and an unknown id
    // gives nullptr.
    for (const CardTheme &t : all()) {
        if (t.id == id) {
            return &t;
        }
    }
    return nullptr;
}

} // namespace tavix::templates

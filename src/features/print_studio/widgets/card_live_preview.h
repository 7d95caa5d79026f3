#pragma once

#include "core/settings/card_time_mode.h"
#include "domain/cards/hotspot_card.h"
#include "engines/template/card_rows.h"
#include "engines/template/card_sheet_settings.h"
#include "engines/template/templates/card_template.h"

#include <QByteArray>
#include <QColor>
#include <QObject>
#include <QPointF>
#include <QQmlParserStatus>
#include <QSizeF>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace tavix::print_studio {

// What one on-screen card is drawn from.
struct CardPreviewInput {
    templates::CardSheetSettings settings;
    cards::HotspotCard card;
    // The card box in logical pixels.
    double width = 0;
    double height = 0;
    bool hasBackground = false;
    bool hasLogo = false;
    CardTimeMode timeMode = CardTimeMode::Usage;
    QString windowLabel;
};

// The box inside the card the content is laid out in, and what fills its start edge.
enum class CardContentLayout { plain, headerBand, ticketStub, sideBand };

// Every number, text and colour of the on-screen card, worked out from the design, the card and
// the box size without drawing anything. Sizes are logical pixels of the box; offsets are the
// free designer's moves converted to the box.
class CardPreview {
public:
    explicit CardPreview(CardPreviewInput input);

    // The card's size in points: the cell of the design's sheet, or the box itself (1 for a side
    // that is not a positive number) when the sheet's grid does not fit its paper.
    static QSizeF cardSizePt(const templates::CardSheetSettings &settings, double width, double height);

    const CardPreviewInput &input() const { return m_in; }
    const templates::CardTemplate &design() const { return *m_design; }
    const templates::CardTemplateVisual &visual() const { return m_visual; }
    QSizeF sizePt() const { return m_sizePt; }

    // What the card shows.
    bool showsPassword() const;
    bool showsNetworkName() const;
    bool showsTime() const;
    bool showsData() const;
    bool showsProfile() const;
    bool showsPrice() const;
    bool showsExpiry() const;
    bool showsSupportPhone() const;
    bool printsMeta() const;
    bool showsLogo() const;
    std::vector<templates::CustomField> shownCustomFields() const;

    // Text lines counted for the base size (at least 2) and the base size itself.
    int lineCount() const;
    double baseSize() const;
    // The element's text size for `size`, and its move in box pixels.
    double fs(templates::CardElement element, double size) const;
    QPointF off(templates::CardElement element) const;
    QString lbl(templates::CardField field) const;
    bool english() const;

    QString timeSuffix() const;
    QString priceText() const;
    // The meta items joined, empty when none is printed.
    QString metaText() const;
    // The card's rows for the table and boxes bodies.
    std::vector<templates::CardRow> rows(bool includeUsername) const;

    bool showsHeader() const;
    CardContentLayout contentLayout() const;
    double headerBandHeight() const;
    double ticketStubWidth() const;
    double sideBandWidth() const;
    // The serial, else the card id, else nothing, as the stub prints them.
    QString ticketStubText() const;

    QColor textColor() const;
    QColor accentColor() const;
    QColor secondaryColor() const;
    QColor borderColor() const;
    QColor headerColor() const;
    QColor usernameColor() const;
    QColor metaColor() const;
    QColor backgroundColor() const;
    // The second colour of the background gradient, none for a plain fill.
    std::optional<QColor> gradientTo() const;
    double borderWidth() const;

    QString qrPayload() const;
    double qrSide() const;

    double padding() const;
    double safeArea() const;

private:
    CardPreviewInput m_in;
    const templates::CardTemplate *m_design;
    templates::CardTemplateVisual m_visual;
    QSizeF m_sizePt;
};

// The view's model: QML gives the design, the card and the box, and draws what comes out.
class CardPreviewModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT

    Q_PROPERTY(QString settingsJson READ settingsJson WRITE setSettingsJson NOTIFY inputChanged)
    Q_PROPERTY(QVariantMap card READ card WRITE setCard NOTIFY inputChanged)
    Q_PROPERTY(qreal boxWidth READ boxWidth WRITE setBoxWidth NOTIFY inputChanged)
    Q_PROPERTY(qreal boxHeight READ boxHeight WRITE setBoxHeight NOTIFY inputChanged)
    // The pictures' file bytes; anything else (none, an empty text) counts as no picture.
    Q_PROPERTY(QVariant backgroundImage READ backgroundImage WRITE setBackgroundImage NOTIFY inputChanged)
    Q_PROPERTY(QVariant logoImage READ logoImage WRITE setLogoImage NOTIFY inputChanged)
    Q_PROPERTY(QString timeMode READ timeMode WRITE setTimeMode NOTIFY inputChanged)
    Q_PROPERTY(QString windowLabel READ windowLabel WRITE setWindowLabel NOTIFY inputChanged)

    Q_PROPERTY(qreal base READ base NOTIFY unitChanged)
    // The scale of every text and of the lengths that follow the text size: the base size over
    // kReferenceBase, at which the pieces and the band's name are worked out.
    Q_PROPERTY(qreal unit READ unit NOTIFY unitChanged)
    Q_PROPERTY(int lines READ lines NOTIFY changed)
    Q_PROPERTY(QString contentLayout READ contentLayout NOTIFY changed)
    Q_PROPERTY(QString frameStyle READ frameStyle NOTIFY changed)
    Q_PROPERTY(bool centered READ centered NOTIFY changed)
    Q_PROPERTY(QVariantList pieces READ pieces NOTIFY piecesChanged)
    Q_PROPERTY(QVariantMap band READ band NOTIFY bandChanged)
    Q_PROPERTY(QVariantMap box READ box NOTIFY boxChanged)
    Q_PROPERTY(QString qrPayload READ qrPayload NOTIFY changed)
    Q_PROPERTY(qreal qrSide READ qrSide NOTIFY changed)
    Q_PROPERTY(bool qrVisible READ qrVisible NOTIFY changed)
    Q_PROPERTY(int motif READ motif NOTIFY changed)
    Q_PROPERTY(QColor accentColor READ accentColor NOTIFY changed)
    Q_PROPERTY(bool hasBackground READ hasBackground NOTIFY changed)
    Q_PROPERTY(bool hasLogo READ hasLogo NOTIFY changed)

public:
    // The base size the pieces are worked out at.
    static constexpr double kReferenceBase = 10;

    explicit CardPreviewModel(QObject *parent = nullptr);

    QString settingsJson() const { return m_settingsJson; }
    void setSettingsJson(const QString &json);
    QVariantMap card() const { return m_card; }
    void setCard(const QVariantMap &card);
    qreal boxWidth() const { return m_width; }
    void setBoxWidth(qreal width);
    qreal boxHeight() const { return m_height; }
    void setBoxHeight(qreal height);
    QVariant backgroundImage() const { return m_background; }
    void setBackgroundImage(const QVariant &bytes);
    QVariant logoImage() const { return m_logo; }
    void setLogoImage(const QVariant &bytes);
    QString timeMode() const { return m_timeMode; }
    void setTimeMode(const QString &mode);
    QString windowLabel() const { return m_windowLabel; }
    void setWindowLabel(const QString &label);

    qreal base() const { return m_preview->baseSize(); }
    qreal unit() const { return m_preview->baseSize() / kReferenceBase; }
    int lines() const { return m_preview->lineCount(); }
    QString contentLayout() const;
    QString frameStyle() const;
    bool centered() const { return m_preview->visual().centerBody; }
    QVariantList pieces() const { return m_pieces; }
    QVariantMap band() const { return m_band; }
    QVariantMap box() const { return m_box; }
    QString qrPayload() const { return m_preview->qrPayload(); }
    qreal qrSide() const { return m_preview->qrSide(); }
    bool qrVisible() const { return m_preview->input().settings.qrCard; }
    int motif() const { return int(m_preview->visual().motif); }
    QColor accentColor() const { return m_preview->accentColor(); }
    bool hasBackground() const { return !m_background.isEmpty(); }
    bool hasLogo() const { return !m_logo.isEmpty(); }

    const CardPreview &preview() const { return *m_preview; }

    // A view's inputs arrive one by one as it is made: the card is worked out once they are all in.
    void classBegin() override { m_building = true; }
    void componentComplete() override;

    // A card of the row form the vault stores (missing values read as empty), and its reverse.
    static cards::HotspotCard cardFromMap(const QVariantMap &map);
    static QVariantMap cardToMap(const cards::HotspotCard &card);

Q_SIGNALS:
    void inputChanged();
    // Each output is told only when it changed: a slider step that moves the base size alone
    // tells the unit, and the views' texts stay as they are.
    void changed();
    void unitChanged();
    void piecesChanged();
    void bandChanged();
    void boxChanged();

private:
    void rebuild();
    // The scalar outputs, to tell whether they changed.
    QVariantList scalars() const;

    QString m_settingsJson;
    templates::CardSheetSettings m_settings;
    QVariantMap m_card;
    cards::HotspotCard m_cardRecord;
    bool m_building = false;
    qreal m_width = 0;
    qreal m_height = 0;
    QByteArray m_background;
    QByteArray m_logo;
    QString m_timeMode;
    QString m_windowLabel;
    std::optional<CardPreview> m_preview;
    QVariantList m_pieces;
    QVariantMap m_band;
    QVariantMap m_box;
};

// The design of its stored JSON text; empty or unreadable text gives the default design (the
// studio never stores such text).
templates::CardSheetSettings readDesign(const QString &json);

// The pieces of the body column as the view draws them, top to bottom.
QVariantList cardPreviewPieces(const CardPreview &preview);

} // namespace tavix::print_studio

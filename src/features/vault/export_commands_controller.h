#pragma once

// Public face: the command script export that the print studio offers after a batch.

#include "core/state/provider_container.h"
#include "domain/cards/card_batch.h"
#include "domain/cards/hotspot_card.h"
#include "engines/export/router_commands.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class QQuickItem;

namespace tavix::vault {

// Whether the sheet recorded an export; shared by the opener and the sheet.
struct ExportOutcome {
    bool exported = false;
};

// The export commands sheet: builds the batch's RouterOS script on opening and after every
// change of an option, and copies, shares or saves it, recording every export on the batch.
// Results that arrive after the sheet closed are dropped.
class ExportCommandsController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString batchId READ batchId NOTIFY changed)
    Q_PROPERTY(QString profile READ profile NOTIFY changed)
    Q_PROPERTY(QString headline READ headline NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool hasScript READ hasScript NOTIFY changed)
    Q_PROPERTY(bool split READ split NOTIFY changed)
    Q_PROPERTY(int chunkSize READ chunkSize NOTIFY changed)
    Q_PROPERTY(bool includeProfileLine READ includeProfileLine NOTIFY changed)
    Q_PROPERTY(QVariantList chunkChoices READ chunkChoices CONSTANT)
    Q_PROPERTY(QString splitSubtitle READ splitSubtitle NOTIFY changed)
    Q_PROPERTY(QString profileSubtitle READ profileSubtitle NOTIFY changed)
    Q_PROPERTY(int partCount READ partCount NOTIFY changed)
    // The summary pills, in order.
    Q_PROPERTY(QStringList pills READ pills NOTIFY changed)
    Q_PROPERTY(QString readyText READ readyText NOTIFY changed)
    Q_PROPERTY(bool showText READ showText NOTIFY changed)
    Q_PROPERTY(QString previewText READ previewText NOTIFY changed)
    Q_PROPERTY(QString saveLabel READ saveLabel NOTIFY changed)
    Q_PROPERTY(bool canAct READ canAct NOTIFY changed)
    Q_PROPERTY(bool exported READ exported NOTIFY changed)
public:
    explicit ExportCommandsController(QObject *parent = nullptr);
    ExportCommandsController(state::ProviderContainer &container, QObject *parent = nullptr);
    ~ExportCommandsController() override;

    // The batch and, from the print studio, its cards in memory; builds at once.
    void open(cards::CardBatch batch, std::optional<QList<cards::HotspotCard>> cards,
              std::shared_ptr<ExportOutcome> outcome);

    QString batchId() const { return m_batch.id; }
    QString profile() const { return m_batch.profile; }
    QString headline() const;
    bool busy() const { return m_busy; }
    QString error() const { return m_error; }
    bool hasScript() const { return m_script.has_value(); }
    bool split() const { return m_options.split; }
    int chunkSize() const { return m_options.chunkSize; }
    bool includeProfileLine() const { return m_options.includeProfileLine; }
    QVariantList chunkChoices() const { return {50, 100, 200, 500}; }
    QString splitSubtitle() const;
    QString profileSubtitle() const;
    int partCount() const { return m_script ? int(m_script->chunks.size()) : 0; }
    QStringList pills() const;
    QString readyText() const;
    bool showText() const { return m_showText; }
    QString previewText() const;
    QString saveLabel() const;
    bool canAct() const { return m_script.has_value() && !m_busy; }
    bool exported() const { return m_outcome && m_outcome->exported; }
    const std::optional<exports::RouterCommandsScript> &script() const { return m_script; }

    Q_INVOKABLE void rebuild();
    Q_INVOKABLE void setSplit(bool on);
    Q_INVOKABLE void setChunkSize(int size);
    Q_INVOKABLE void setIncludeProfileLine(bool on);
    Q_INVOKABLE void togglePreview();
    Q_INVOKABLE void copy();
    Q_INVOKABLE void save();
    Q_INVOKABLE void share();
    // The sheet was closed: nothing arriving later is shown.
    Q_INVOKABLE void close();

    QCoro::Task<> build();
    QCoro::Task<> runCopy();
    QCoro::Task<> runSave();
    QCoro::Task<> runShare();

Q_SIGNALS:
    void changed();
    void closed();

private:
    void changeOptions(const exports::RouterCommandOptions &options);
    // False when the recording failed (its text is shown).
    QCoro::Task<bool> record(QString channel);
    void tell(const QString &text);

    QPointer<state::ProviderContainer> m_container;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    cards::CardBatch m_batch;
    std::optional<QList<cards::HotspotCard>> m_cards;
    std::shared_ptr<ExportOutcome> m_outcome = std::make_shared<ExportOutcome>();
    exports::RouterCommandOptions m_options;
    std::optional<exports::RouterCommandsScript> m_script;
    QString m_error;
    bool m_busy = false;
    QString m_baseName;
    bool m_showText = false;
};

// Opens the export commands sheet over the window of `host` and resolves, once it is closed,
// to whether anything was exported. Callers refresh the vault when it was.
QCoro::Task<bool> showExportCommandsSheet(QQuickItem *host, cards::CardBatch batch,
                                          std::optional<QList<cards::HotspotCard>> cards = std::nullopt);

} // namespace tavix::vault

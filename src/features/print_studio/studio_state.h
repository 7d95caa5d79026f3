#pragma once

#include "engines/batch/batch_engine.h"
#include "engines/export/export_engine.h"
#include "engines/template/card_sheet_settings.h"
#include "features/print_studio/generation_params.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace tavix::studio {

// A long operation under way: its fraction done (0 to 1), the current step and the title of
// the whole operation.
struct StudioProgress {
    double fraction = 0;
    QString step;
    QString title;
    bool operator==(const StudioProgress &) const = default;
};

// Everything the studio shows: the design, the next batch's parameters, the design's images,
// the last batch with its cached card sheet, the running operation and the last error.
struct StudioState {
    templates::CardSheetSettings settings;
    GenerationParams params;
    std::optional<QByteArray> backgroundImage;
    std::optional<QByteArray> logoImage;
    std::optional<batch::BatchResult> result;
    std::optional<exports::PdfExportResult> pdf;
    std::optional<StudioProgress> progress;
    std::optional<QString> error;
    int previewPage = 0;
    bool initialized = false;
    bool profileManual = false;
    int defaultsRevision = 0;

    bool busy() const { return progress.has_value(); }
    // Pages of the result's cards, else of `params.count` cards; 0 below one card.
    int pageCount() const {
        const qint64 n = result ? qint64(result->cards.size()) : qint64(params.count);
        return n < 1 ? 0 : settings.layout.pagesFor(n);
    }
};

} // namespace tavix::studio

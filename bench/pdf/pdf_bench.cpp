// Card sheets rendered by the PDF engine, worker processes included: 100, 1,000 and 10,000 cards
// on the default A4 layout, with and without QR codes, and 1,000 cards with QR codes in each
// built-in design (BM_Design/<id>). Reports the time of a whole render and
// the peak resident memory of the whole process tree: the workers' peaks (read once each had
// written its answer) added to this process's own, which holds the parts and the joined file.
//
//   build-release/bench-bin/bench_pdf

#include "engines/pdf/data_directory.h"
#include "engines/pdf/pdf_engine.h"
#include "engines/pdf/pdf_fonts.h"
#include "engines/pdf/pdf_worker_protocol.h"
#include "engines/template/card_sheet_document.h"
#include "engines/template/card_sheet_fixture.h"
#include "engines/template/templates/template_registry.h"
#include "support/wait.h"

#include <QCoreApplication>
#include <QFile>
#include <benchmark/benchmark.h>

#include <algorithm>

using namespace tavix;
using namespace Qt::StringLiterals;

namespace {

// Sets this process's peak resident memory back to what it holds now, so each benchmark reads
// its own peak.
void resetPeakMemory() {
    QFile clear(u"/proc/self/clear_refs"_s);
    if (clear.open(QIODevice::WriteOnly)) {
        clear.write("5");
    }
}

// Renders `count` cards of `settings` once per iteration and reports pages, workers and peaks.
void renderSheets(benchmark::State &state, const templates::CardSheetSettings &settings, int count) {
    const pdf::PdfFontFiles fonts = test::waitFor(pdf::PdfFonts::load());
    const pdf::PdfAssets assets = fonts.assets();
    const pdf::PdfEngine engine;
    qint64 peakKb = 0;
    qint64 bytes = 0;
    int pages = 0;
    int workers = 0;
    resetPeakMemory();
    for (auto _ : state) {
        auto spec = std::make_shared<templates::CardSheetSpec>(u"B20250301-001"_s, test::sampleCards(count),
                                                               u"شبكة النور B20250301-001"_s, settings);
        pages = spec->pageCount();
        try {
            const pdf::PdfEngine::Rendered rendered =
                test::waitFor(engine.renderWithStats(spec, assets), std::chrono::minutes(10));
            peakKb = std::max(peakKb, rendered.workerPeakMemoryKb);
            bytes = rendered.pdf.size();
            workers = rendered.workers;
        } catch (const std::exception &e) {
            state.SkipWithError(e.what());
            break;
        }
    }
    const qint64 callerKb = pdf::protocol::peakMemoryKb(u"self"_s);
    state.counters["pages"] = pages;
    state.counters["workers"] = workers;
    state.counters["workers_peak_MiB"] = double(peakKb) / 1024;
    state.counters["caller_peak_MiB"] = double(callerKb) / 1024;
    state.counters["tree_peak_MiB"] = double(peakKb + callerKb) / 1024;
    state.counters["pdf_MiB"] = double(bytes) / (1024 * 1024);
}

void BM_CardSheet(benchmark::State &state) {
    const bool qr = state.range(1) != 0;
    renderSheets(state, test::sampleSettings().copyWith({.qrCard = qr, .loginGateway = u"10.5.50.1"_s}),
                 int(state.range(0)));
}

void BM_Design(benchmark::State &state, const templates::CardTemplate *design) {
    renderSheets(state,
                 test::sampleSettings().copyWith({.templateId = design->id(),
                                                  .style = design->defaultStyle(),
                                                  .qrCard = true,
                                                  .loginGateway = u"10.5.50.1"_s}),
                 1'000);
}

} // namespace

BENCHMARK(BM_CardSheet)
    ->ArgNames({"cards", "qr"})
    ->ArgsProduct({{100, 1'000, 10'000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

int main(int argc, char **argv) {
    QCoreApplication application(argc, argv);
    pdf::setDataDirectory(QStringLiteral(TAVIX_BENCH_DATA_DIR));
    for (const templates::CardTemplate *design : templates::TemplateRegistry::all()) {
        benchmark::RegisterBenchmark((u"BM_Design/"_s + design->id()).toStdString().c_str(), BM_Design, design)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(3);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

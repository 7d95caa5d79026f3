// Card sheets rendered by the PDF engine, worker processes included: 100, 1,000 and 10,000 cards
// on the default A4 layout, with and without QR codes, and 1,000 cards with QR codes in each
// built-in design (BM_Design/<id>). Reports the time of a whole render and the peak memory of the
// whole process tree (this process, which holds the parts and the joined file, and its workers),
// sampled every 20 ms as the sum of the processes' proportional set sizes, the largest over the
// iterations; the file's size, pages and the number of workers.
//
//   build-release/bench-bin/bench_pdf

#include "engines/pdf/data_directory.h"
#include "engines/pdf/pdf_engine.h"
#include "engines/pdf/pdf_fonts.h"
#include "engines/template/card_sheet_document.h"
#include "engines/template/card_sheet_fixture.h"
#include "engines/template/templates/template_registry.h"
#include "support/tree_memory.h"
#include "support/wait.h"

#include <QCoreApplication>
#include <algorithm>
#include <benchmark/benchmark.h>

using namespace tavix;
using namespace Qt::StringLiterals;

namespace {

// Renders `count` cards of `settings` once per iteration and reports pages, workers and the peak.
void renderSheets(benchmark::State &state, const templates::CardSheetSettings &settings, int count) {
    const pdf::PdfFontFiles fonts = test::waitFor(pdf::PdfFonts::load());
    const pdf::PdfAssets assets = fonts.assets();
    const pdf::PdfEngine engine;
    bench::TreeMemorySampler sampler;
    qint64 peakKib = 0;
    qint64 bytes = 0;
    int pages = 0;
    int workers = 0;
    for (auto _ : state) {
        auto spec = std::make_shared<templates::CardSheetSpec>(u"B20250301-001"_s, test::sampleCards(count),
                                                               u"شبكة النور B20250301-001"_s, settings);
        pages = spec->pageCount();
        sampler.start();
        try {
            const pdf::PdfEngine::Rendered rendered =
                test::waitFor(engine.renderWithStats(spec, assets), std::chrono::minutes(10));
            bytes = rendered.pdf.size();
            workers = rendered.workers;
        } catch (const std::exception &e) {
            state.SkipWithError(e.what());
            break;
        }
        sampler.stop();
        peakKib = std::max(peakKib, sampler.peakKib());
    }
    state.counters["pages"] = pages;
    state.counters["workers"] = workers;
    state.counters["tree_pss_peak_MiB"] = double(peakKib) / 1024;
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

// Renders one card sheet to a PDF file through the PDF engine, worker processes included, the
// way the application exports it: the side of bench/pdf/compare_browser.sh that is ours.
//
//   card_sheet_cli --cards CARDS.tsv --out SHEET.pdf [--qr] [--workers N] [--cells CELLS.json]
//
// --cells writes the cells of one page in sheet order, in points from the page's top left, as
// bench/pdf/check_sheet.py reads them: {"page": [width, height], "cells": [[x, y, w, h], ...]}.
//
// CARDS.tsv holds one card a line: user name, a tab, password. The sheet is the default design
// (A4, 6 x 17) with the network name "شبكة المدينة" and the login gateway 10.0.0.1; each card
// prints its user name, password, duration, price and serial number.

#include "engines/layout/page_geometry.h"
#include "engines/pdf/data_directory.h"
#include "engines/pdf/pdf_engine.h"
#include "engines/pdf/pdf_fonts.h"
#include "engines/template/card_sheet_document.h"
#include "support/wait.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

using namespace tavix;
using namespace Qt::StringLiterals;

int main(int argc, char **argv) {
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.addOption({u"cards"_s, u"user and password a line, tab-separated"_s, u"file"_s});
    parser.addOption({u"out"_s, u"the PDF file to write"_s, u"file"_s});
    parser.addOption({u"qr"_s, u"a QR code on every card"_s});
    parser.addOption({u"workers"_s, u"workers at most (default: one per core)"_s, u"n"_s});
    parser.addOption({u"cells"_s, u"the page's cells as JSON, for check_sheet.py"_s, u"file"_s});
    parser.process(application);

    QFile list(parser.value(u"cards"_s));
    if (!list.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "card_sheet_cli: cannot read the card list\n");
        return 2;
    }
    std::vector<templates::CardValues> cards;
    int serial = 0;
    for (const QByteArray &line : list.readAll().split('\n')) {
        const QList<QByteArray> fields = line.trimmed().split('\t');
        if (fields.size() != 2) {
            continue;
        }
        ++serial;
        cards.push_back({
            {u"id"_s, u"C-%1"_s.arg(serial)},
            {u"serial"_s, QString::number(serial)},
            {u"batch_id"_s, u"B20261215-001"_s},
            {u"username"_s, QString::fromLatin1(fields[0])},
            {u"password"_s, QString::fromLatin1(fields[1])},
            {u"profile"_s, u"3 ساعات"_s},
            {u"time"_s, u"3h"_s},
            {u"time_mode"_s, u"usage"_s},
            {u"price"_s, u"500"_s},
            {u"created_at"_s, u"2026-12-15T10:00:00.000"_s},
        });
    }

    pdf::setDataDirectory(QStringLiteral(TAVIX_BENCH_DATA_DIR));
    const templates::CardSheetSettings settings = templates::CardSheetSettings().copyWith({
        .visibleFields = templates::CardFieldSet{templates::CardField::networkName, templates::CardField::username,
                                                 templates::CardField::password, templates::CardField::timeLimit,
                                                 templates::CardField::price, templates::CardField::serial},
        .networkName = u"شبكة المدينة"_s,
        .currency = u"ج"_s,
        .qrCard = parser.isSet(u"qr"_s),
        .loginGateway = u"10.0.0.1"_s,
    });
    if (parser.isSet(u"cells"_s)) {
        const layout::PageGeometry geometry = layout::PageGeometry::compute(settings.layout);
        QJsonArray cells;
        for (const layout::RectPt &cell : geometry.cells()) {
            cells.append(QJsonArray{cell.x, cell.y, cell.width, cell.height});
        }
        const QJsonObject json{
            {u"page"_s, QJsonArray{settings.layout.pageWidth(), settings.layout.pageHeight()}},
            {u"cells"_s, cells}};
        QFile file(parser.value(u"cells"_s));
        if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(json).toJson()) <= 0) {
            std::fprintf(stderr, "card_sheet_cli: cannot write the cells\n");
            return 2;
        }
    }
    const int workers = parser.isSet(u"workers"_s) ? parser.value(u"workers"_s).toInt()
                                                    : pdf::PdfEngine::defaultMaxWorkers();
    try {
        const pdf::PdfFontFiles fonts = test::waitFor(pdf::PdfFonts::load());
        const pdf::PdfEngine engine(pdf::PdfEngine::defaultWorkerProgram(), workers);
        auto spec = std::make_shared<templates::CardSheetSpec>(u"B20261215-001"_s, std::move(cards),
                                                               u"شبكة المدينة"_s, settings);
        const QByteArray bytes = test::waitFor(engine.render(spec, fonts.assets()),
                                               std::chrono::minutes(30));
        QFile out(parser.value(u"out"_s));
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "card_sheet_cli: cannot write the PDF\n");
            return 2;
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "card_sheet_cli: %s\n", e.what());
        return 1;
    }
    return 0;
}

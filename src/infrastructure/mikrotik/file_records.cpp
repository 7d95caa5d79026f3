#include "infrastructure/mikrotik/file_records.h"

#include "infrastructure/mikrotik/mikrotik_exception.h"

#include <QRegularExpression>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tavix::mikrotik {

RouterFileInfo RouterFileInfo::fromRow(const RouterRow &row) {
    RouterFileInfo file;
    file.id = rowText(row, u".id"_s);
    file.name = rowText(row, u"name"_s);
    file.type = rowText(row, u"type"_s);
    QString size = rowText(row, u"size"_s);
    size.remove(QRegularExpression(u"\\s"_s));
    bool ok = false;
    file.size = size.toLongLong(&ok, 10);
    if (!ok) {
        file.size = parseRouterSize(rowText(row, u"size"_s));
    }
    return file;
}

qint64 RouterFileInfo::parseRouterSize(const QString &text) {
    static const QRegularExpression pattern(u"^([\\d.]+)\\s*(([KMG])I?B)?$"_s,
                                            QRegularExpression::CaseInsensitiveOption);
    const auto m = pattern.match(text.trimmed());
    if (!m.hasMatch()) {
        return 0;
    }
    bool ok = false;
    const double number = m.captured(1).toDouble(&ok);
    if (!ok) {
        return 0;
    }
    double factor = 1.0;
    const QString unit = m.captured(3).toUpper();
    if (unit == u"K"_s) {
        factor = 1024.0;
    } else if (unit == u"M"_s) {
        factor = 1048576.0;
    } else if (unit == u"G"_s) {
        factor = 1073741824.0;
    }
    return std::llround(number * factor);
}

QCoro::Task<QString> RouterFileInfo::readChunked(Fallback fallback, ChunkReader reader, qint64 maxBytes) {
    QByteArray content;
    qint64 offset = 0;
    while (true) {
        std::optional<QByteArray> chunk;
        std::exception_ptr failure;
        try {
            chunk = co_await reader(offset);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            if (offset == 0 && isUnsupportedCommand(failure)) {
                co_return co_await fallback(failure);
            }
            std::rethrow_exception(failure);
        }
        if (!chunk) {
            if (!content.isEmpty()) {
                co_return QString::fromUtf8(content);
            }
            co_return co_await fallback(nullptr);
        }
        content += *chunk;
        if (chunk->size() < chunkSize) {
            co_return QString::fromUtf8(content);
        }
        offset += chunk->size();
        if (offset > maxBytes) {
            throw MikroTikException(u"الملف أكبر من 8 ميغابايت — نزّله من Winbox"_s);
        }
    }
}

namespace {

QCoro::Task<std::optional<QByteArray>> wholeCharacterChunk(RouterFileInfo::TextChunkReader read, qint64 offset) {
    const std::optional<QString> text = co_await read(offset, RouterFileInfo::chunkSize);
    if (!text) {
        co_return std::nullopt;
    }
    QString whole = *text;
    while (whole.endsWith(QChar::ReplacementCharacter)) {
        whole.chop(1);
    }
    std::optional<QByteArray> asCame = text->toUtf8();
    if (whole.size() == text->size()) {
        co_return asCame;
    }
    QByteArray bytes = whole.toUtf8();
    // Four bytes hold any character, whether or not the reply ends in the middle of the next.
    const std::optional<QString> next = co_await read(offset + bytes.size(), 4);
    QString first;
    if (next && !next->isEmpty()) {
        first = next->left(next->size() > 1 && next->at(0).isHighSurrogate() ? 2 : 1);
    }
    if (first.isEmpty() || first.at(0) == QChar::ReplacementCharacter) {
        co_return asCame;
    }
    bytes += first.toUtf8();
    std::optional<QByteArray> chunk = bytes;
    co_return chunk;
}

} // namespace

RouterFileInfo::ChunkReader RouterFileInfo::wholeCharacterChunks(TextChunkReader read) {
    return [read](qint64 offset) { return wholeCharacterChunk(read, offset); };
}

bool RouterFileInfo::isUnsupportedCommand(std::exception_ptr error) {
    QString text;
    if (const auto *router = asMikroTikException(error)) {
        text = router->message() + u' ' + router->details().value_or(QString());
    } else {
        text = errorText(error);
    }
    text = text.toLower();
    for (const auto &needle :
         {u"no such command"_s, u"unknown command"_s, u"not found"_s, u"(404)"_s, u"unknown parameter"_s}) {
        if (text.contains(needle)) {
            return true;
        }
    }
    return false;
}

RouterScriptInfo RouterScriptInfo::fromRow(const RouterRow &row) {
    return {rowText(row, u".id"_s), rowText(row, u"name"_s), rowText(row, u"source"_s),
            rowText(row, u"policy"_s), rowText(row, u"comment"_s)};
}

RouterSchedulerInfo RouterSchedulerInfo::fromRow(const RouterRow &row) {
    return {rowText(row, u".id"_s),      rowText(row, u"name"_s),
            rowText(row, u"on-event"_s), rowText(row, u"interval"_s),
            rowText(row, u"policy"_s),   RouterValues::toBool(row.value(u"disabled"_s))};
}

RouterLogEntry RouterLogEntry::fromRow(const RouterRow &row) {
    return {rowText(row, u"time"_s), rowText(row, u"topics"_s), rowText(row, u"message"_s)};
}

QList<RouterLogEntry> RouterLogEntry::filter(const QList<RouterLogEntry> &entries,
                                             const QStringList &keywords, int limit) {
    QStringList lowered;
    for (const QString &keyword : keywords) {
        lowered << keyword.toLower();
    }
    QList<RouterLogEntry> kept;
    for (const RouterLogEntry &entry : entries) {
        const QString message = entry.message.toLower();
        const QString topics = entry.topics.toLower();
        const bool matches =
            lowered.isEmpty() || std::any_of(lowered.cbegin(), lowered.cend(), [&](const QString &k) {
                return message.contains(k) || topics.contains(k);
            });
        if (matches) {
            kept << entry;
        }
    }
    const qsizetype keep = qMax(0, limit);
    if (kept.size() > keep) {
        kept = kept.mid(kept.size() - keep);
    }
    return kept;
}

} // namespace tavix::mikrotik

#pragma once

#include "infrastructure/mikrotik/router_values.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <optional>

namespace tavix::mikrotik {

// /file
struct RouterFileInfo {
    QString id;
    QString name;
    QString type;
    qint64 size = 0; // bytes

    // What the clients ask for in one read, and the largest file they read.
    static constexpr qint64 chunkSize = 32000;
    static constexpr qint64 maxTextFileBytes = 8'388'608;

    static RouterFileInfo fromRow(const RouterRow &row);
    // "12 KiB", "1.5MiB", "300" ... in bytes; 0 when unreadable.
    static qint64 parseRouterSize(const QString &text);

    // Reads one chunk starting at a byte offset: its bytes, or none when the reply has none.
    using ChunkReader = std::function<QCoro::Task<std::optional<QByteArray>>(qint64 byteOffset)>;
    // Reads the file another way (from the listing), given why chunks could not be read
    // (null when the router simply returned no chunk).
    using Fallback = std::function<QCoro::Task<QString>(std::exception_ptr why)>;
    // The whole file as UTF-8 text, read chunk by chunk. The router counts offsets in bytes, so
    // chunks are joined as bytes and decoded once: a character split between two chunks stays whole.
    static QCoro::Task<QString> readChunked(Fallback fallback, ChunkReader reader,
                                            qint64 maxBytes = maxTextFileBytes);
    // Reads `size` bytes from a byte offset as text decoded from UTF-8, or none when the reply has none.
    using TextChunkReader = std::function<QCoro::Task<std::optional<QString>>(qint64 byteOffset, qint64 size)>;
    // A chunk reader over replies that arrive decoded: a character that the chunk's byte limit cut
    // in two arrives as replacement characters, so it is read once more whole from where it
    // starts and the chunk ends after it; the next chunk then starts on a whole character. Text
    // that is not UTF-8 is passed on as it came.
    static ChunkReader wholeCharacterChunks(TextChunkReader read);
    // Whether the error means the router does not know a command or parameter.
    static bool isUnsupportedCommand(std::exception_ptr error);

    bool operator==(const RouterFileInfo &) const = default;
};

// /system/script
struct RouterScriptInfo {
    QString id;
    QString name;
    QString source;
    QString policy;
    QString comment;

    static RouterScriptInfo fromRow(const RouterRow &row);
    bool operator==(const RouterScriptInfo &) const = default;
};

// /system/scheduler
struct RouterSchedulerInfo {
    QString id;
    QString name;
    QString onEvent;
    QString interval;
    QString policy;
    bool disabled = false;

    static RouterSchedulerInfo fromRow(const RouterRow &row);
    bool operator==(const RouterSchedulerInfo &) const = default;
};

// /log
struct RouterLogEntry {
    QString time;
    QString topics;
    QString message;

    static RouterLogEntry fromRow(const RouterRow &row);
    // The entries whose message or topics contain any keyword (all without keywords), case
    // ignored, in order; of those only the last `limit`.
    static QList<RouterLogEntry> filter(const QList<RouterLogEntry> &entries, const QStringList &keywords,
                                        int limit);
    bool operator==(const RouterLogEntry &) const = default;
};

} // namespace tavix::mikrotik

#pragma once

#include "core/state/provider_container.h"
#include "core/utils/worker_thread.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <set>

namespace tavix::media {

// The application's own files beside the database: images that card designs use (media/images)
// and exported PDF files (media/exports). Hands out plain paths, which designs and exports keep.
// Paths read back from stored data are only followed inside the media folder; file names given
// by callers may not contain a path separator.
class MediaStore : public std::enable_shared_from_this<MediaStore> {
public:
    // `baseFolder` is the application's data folder; the media root is "media" inside it.
    static std::shared_ptr<MediaStore> create(QString baseFolder);
    // The application's per-user data folder.
    static QString defaultBaseFolder();

    QCoro::Task<QString> root();
    QCoro::Task<QString> exportsDir();
    // Writes (replacing) the file and flushes it to disk; returns its full path.
    QCoro::Task<QString> savePdf(QString fileName, QByteArray bytes);
    QCoro::Task<QString> saveImage(QString name, QByteArray bytes, QString extension);
    // None for the empty path, a missing file or a path outside the media folder.
    QCoro::Task<std::optional<QByteArray>> readImage(QString path);
    // Deletes a file of the images folder; any other path is ignored.
    QCoro::Task<> deleteImage(QString path);
    // The plain files directly inside the exports folder; empty when it cannot be listed.
    QCoro::Task<QStringList> exportedFileNames();
    // The numbers of the exported names "<base>_NNN", "<base>_NNN_…" and "<base>_NNN.…"
    // (three digits, base matched literally and without regard to case).
    QCoro::Task<std::set<int>> usedSequences(QString base);

    // The number of an exported name for `base`, or none.
    static std::optional<int> sequenceOf(const QString &fileName, const QString &base);

private:
    explicit MediaStore(QString baseFolder);

    QString m_baseFolder;
    QString m_root; // found and created on first use
    WorkerThread m_worker;
};

std::shared_ptr<MediaStore> buildMediaStore(state::Ref &ref);

inline const state::Provider<std::shared_ptr<MediaStore>> mediaStoreProvider{QStringLiteral("mediaStore"),
                                                                             buildMediaStore};

} // namespace tavix::media

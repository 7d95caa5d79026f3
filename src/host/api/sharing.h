#pragma once

#include "host/api/plugin_registry.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

namespace tavix::host {

// One file handed to the desktop.
struct ShareFile {
    QByteArray bytes;
    QString fileName; // a plain file name, no folder
    QString mimeType;
};

// How handing files to the desktop ended.
struct ShareReply {
    enum class Status {
        shared,        // the desktop's share facility reported that it took the files
        dismissed,     // the user closed what the desktop offered without using it
        savedToFolder, // the files were only written into `folder` (and the folder opened, as
                       // far as anyone can tell): nothing says they were handed on
        failed,        // nothing happened; `error` says why
    };
    Status status = Status::shared;
    QString error;
    QString folder;
};

// How a save dialog ended.
struct SaveReply {
    enum class Status {
        saved,     // the bytes are at `uri`
        cancelled, // the user closed the dialog
        failed,    // no dialog could open or writing failed; `error` says why
    };
    Status status = Status::saved;
    QString uri;
    QString error;
};

// The host's sharing (registered under plugin_names::sharing): hands files to the desktop, or to
// a place the user picks in a save dialog. Every call answers exactly once through its callback,
// on the caller's thread, after the call has returned.
class Sharing : public PlatformPlugin {
public:
    using ShareDone = std::function<void(const ShareReply &)>;
    using SaveDone = std::function<void(const SaveReply &)>;

    virtual void shareFiles(const std::vector<ShareFile> &files, const QString &title, const QString &subject,
                            ShareDone done) = 0;
    // A save dialog with `title`, opened on `suggestedName`; the bytes are written to the chosen
    // file before the answer, which names it as a URI.
    virtual void saveFile(const QString &title, const QString &suggestedName, const QByteArray &bytes,
                          SaveDone done) = 0;
};

} // namespace tavix::host

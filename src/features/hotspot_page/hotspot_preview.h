#pragma once

// Public face: the hotspot page editor shows its login page in a browser view and in the
// system's browser through these.

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

namespace tavix::hotspot_page {

// The page without the router's MD5 script element (an empty script whose source is /md5.js).
QString stripChapScript(const QString &html);
// The router's tags resolved as a local view needs them: time-left blocks kept, every other
// $(if …) block dropped, the session variables given sample values and every other variable
// turned into "#".
QString simulateRouterTags(const QString &html);
// Writes the page as "tavix-hotspot-preview.html" into a folder of this user's alone, made once
// per run, replacing the earlier preview; the file's URL. Throws AppException when it cannot.
QCoro::Task<QUrl> writePreviewFile(QString html);

} // namespace tavix::hotspot_page

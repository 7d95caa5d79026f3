#pragma once

#include <QString>

namespace tavix::pdf {

// The application's data folder (the one beside the program that holds app.so, the PDF worker
// and the packaged assets). By default the folder of the library this code was linked into;
// tests and benchmarks, whose programs live elsewhere, set it.
QString dataDirectory();
void setDataDirectory(const QString &path);

} // namespace tavix::pdf

#pragma once

#include <QString>
#include <exception>

namespace tavix::mikrotik {

// Whether an add failed only because the row already exists (a 400 refusal saying so).
bool isDuplicateError(std::exception_ptr error);
// The domain to block from a site the user typed ("https://www.Example.com/x?y" -> "example.com");
// throws MikroTikException when it is no domain.
QString normalizeDomain(const QString &text);
// The static DNS regexp that matches the domain and every name below it.
QString domainRegexp(const QString &domain);

} // namespace tavix::mikrotik

#pragma once

// Public face: the demonstration data and whether it is in force, read by the reports.

#include "core/state/provider_container.h"
#include "features/showcase/showcase_data.h"

#include <memory>

namespace tavix::showcase {

// The demonstration data of this run, made on first read from the application clock's day and
// kept; its dates do not move at midnight.
std::shared_ptr<const ShowcaseData> buildShowcaseData(state::Ref &ref);
inline const state::Provider<std::shared_ptr<const ShowcaseData>> showcaseDataProvider{
    QStringLiteral("showcaseData"), buildShowcaseData};

// Whether the card store answers from the demonstration data: a guest's store over an empty
// vault. Read again whenever the vault changes or the store is rebuilt.
QCoro::Task<bool> buildShowcaseActive(state::Ref &ref);
inline const state::AsyncProvider<bool> showcaseActiveProvider{QStringLiteral("showcaseActive"),
                                                               buildShowcaseActive};

// Makes the guest card store and ledger the demonstration stores (call before their first read).
void installShowcase(state::ProviderContainer &container);

} // namespace tavix::showcase

#pragma once

// A document store that forwards to another and writes one line per call that went through
// ("get users/u1", "query users/u1/messages -> 300", "commit 300"), with the paths every commit
// wrote. Commits can be held: while `hold` is on, a commit waits until release() before it
// reaches the store (for busy states while a write runs); reads of the paths in `unavailable`
// fail as a store out of reach does. Tests that use it link tavix_core_cloud.

#include "core/cloud/account.h"
#include "core/cloud/document_store.h"

#include <QCoroSignal>
#include <QObject>
#include <QStringList>
#include <memory>

namespace tavix::test {

class LoggingStore final : public cloud::DocumentStore {
public:
    explicit LoggingStore(std::shared_ptr<cloud::DocumentStore> inner)
        : m_inner(std::move(inner)) {}

    QCoro::Task<cloud::DocumentSnapshot> get(QString documentPath) override {
        if (unavailable.contains(documentPath)) {
            throw cloud::storeError(QStringLiteral("unavailable"), QStringLiteral("UNAVAILABLE"));
        }
        auto reading = m_inner->get(documentPath);
        cloud::DocumentSnapshot snapshot = co_await std::move(reading);
        log << QStringLiteral("get ") + documentPath;
        co_return snapshot;
    }
    QCoro::Task<QList<cloud::DocumentSnapshot>> query(cloud::DocumentQuery query) override {
        const QString what = (query.parent.isEmpty() ? QString() : query.parent + u'/') + query.collectionId;
        auto reading = m_inner->query(std::move(query));
        QList<cloud::DocumentSnapshot> documents = co_await std::move(reading);
        log << QStringLiteral("query %1 -> %2").arg(what).arg(documents.size());
        co_return documents;
    }
    QCoro::Task<> commit(QList<cloud::DocumentWrite> writes) override {
        std::shared_ptr<QObject> gate = m_gate;
        while (hold) {
            ++waiting;
            co_await qCoro(gate.get(), &QObject::objectNameChanged);
            --waiting;
        }
        const qsizetype count = writes.size();
        QStringList paths;
        for (const cloud::DocumentWrite &write : writes) {
            paths << write.path;
        }
        auto committing = m_inner->commit(std::move(writes));
        co_await std::move(committing);
        log << QStringLiteral("commit %1").arg(count);
        written << paths;
    }

    // Lets the held commits through.
    void release() {
        hold = false;
        m_gate->setObjectName(m_gate->objectName() + u'.');
    }

    // The lines that mention `text`.
    QStringList linesWith(const QString &text) const { return log.filter(text); }
    // The committed paths that start with `prefix`.
    QStringList writtenUnder(const QString &prefix) const {
        QStringList paths;
        for (const QString &path : written) {
            if (path.startsWith(prefix)) {
                paths << path;
            }
        }
        return paths;
    }

    QStringList log;
    QStringList written;
    bool hold = false;
    int waiting = 0;
    QStringList unavailable;

private:
    std::shared_ptr<cloud::DocumentStore> m_inner;
    std::shared_ptr<QObject> m_gate = std::make_shared<QObject>();
};

} // namespace tavix::test

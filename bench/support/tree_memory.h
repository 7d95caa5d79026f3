#pragma once

// The peak memory of this process and every process it started, sampled while work runs: the
// sum of their proportional set sizes (Pss, from /proc/<pid>/smaps_rollup), so that pages the
// processes share are counted once in all, not once per process.

#include <QDir>
#include <QFile>
#include <QString>
#include <atomic>
#include <chrono>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tavix::bench {

inline qint64 pssKib(const QString &pid) {
    QFile file(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith("Pss:")) {
            return line.mid(4).trimmed().split(' ').value(0).toLongLong();
        }
    }
    return 0;
}

// The processes whose parent chain reaches `root`, `root` included.
inline std::vector<QString> processTree(qint64 root) {
    std::vector<std::pair<qint64, qint64>> parents;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number) {
            continue;
        }
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QByteArray text = stat.readAll();
        const qsizetype close = text.lastIndexOf(')');
        const QList<QByteArray> fields = text.mid(close + 2).split(' ');
        parents.emplace_back(pid, fields.value(1).toLongLong());
    }
    std::vector<QString> tree;
    for (const auto &[pid, parent] : parents) {
        qint64 at = pid;
        for (int hops = 0; at > 0 && at != root && hops < 64; ++hops) {
            qint64 next = 0;
            for (const auto &[p, pp] : parents) {
                if (p == at) {
                    next = pp;
                    break;
                }
            }
            at = next;
        }
        if (at == root) {
            tree.push_back(QString::number(pid));
        }
    }
    return tree;
}

// Samples the tree every `every` from its start to its stop; peakKib() is the largest sum seen.
class TreeMemorySampler {
public:
    explicit TreeMemorySampler(std::chrono::milliseconds every = std::chrono::milliseconds(20))
        : m_every(every) {}
    ~TreeMemorySampler() { stop(); }

    void start() {
        stop();
        m_peak = 0;
        m_running = true;
        m_thread = std::thread([this] {
            const qint64 self = ::getpid();
            while (m_running) {
                qint64 sum = 0;
                for (const QString &pid : processTree(self)) {
                    sum += pssKib(pid);
                }
                m_peak = std::max(m_peak.load(), sum);
                std::this_thread::sleep_for(m_every);
            }
        });
    }
    void stop() {
        m_running = false;
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }
    qint64 peakKib() const { return m_peak; }

private:
    std::chrono::milliseconds m_every;
    std::atomic<bool> m_running{false};
    std::atomic<qint64> m_peak{0};
    std::thread m_thread;
};

} // namespace tavix::bench

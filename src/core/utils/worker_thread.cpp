#include "core/utils/worker_thread.h"

namespace tavix {

WorkerThread::WorkerThread(const QString &name) {
    m_thread.setObjectName(name);
    m_context = new QObject();
    m_context->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, m_context, &QObject::deleteLater);
    m_thread.start();
}

WorkerThread::~WorkerThread() {
    // Jobs already handed in still run; then the thread ends.
    m_thread.quit();
    m_thread.wait();
}

void WorkerThread::post(std::function<void()> job) {
    QMetaObject::invokeMethod(m_context, std::move(job), Qt::QueuedConnection);
}

} // namespace tavix

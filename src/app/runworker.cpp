// SPDX-License-Identifier: MIT
#include "app/runworker.h"

#include <QMetaObject>
#include <QThread>

#include <utility>

namespace qm {

RunWorker::RunWorker(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<RunProgressValue>();
    qRegisterMetaType<FileReport>();
    qRegisterMetaType<RunSummary>();
}

// Blocks until the job has noticed the stop flag and returned. Calls still queued for this object
// are discarded with it, so finished is not emitted.
RunWorker::~RunWorker()
{
    if (m_thread != nullptr) {
        m_stop = true;
        m_thread->wait();
        delete m_thread;
    }
}

// Runs fn on the thread this object lives in. Qt keeps the order of posting, so what a job reports
// arrives before its finished.
template <typename Fn>
void RunWorker::post(Fn fn)
{
    QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection);
}

bool RunWorker::start(Job job)
{
    if (m_running)
        return false;
    m_stop = false;
    m_running = true;
    // Cleared while no thread runs, so that nothing held back by an earlier job is sent as this
    // one's.
    m_hasPending = false;
    m_hasPendingFiles = false;
    m_lastProgress = {};
    m_lastFiles = {};
    m_thread = QThread::create([this, job = std::move(job)] {
        const RunSummary summary = job(callbacks(), m_stop);
        // The interval may have held back the latest values; they go out now, ahead of finished.
        if (m_hasPending)
            postPending();
        if (m_hasPendingFiles)
            postPendingFiles();
        post([this, summary] {
            // This call was posted from the thread itself, which may still be winding up, and a
            // running QThread must not be deleted.
            m_thread->wait();
            delete m_thread;
            m_thread = nullptr;
            // Cleared before the signal, so a handler of finished can start the next job.
            m_running = false;
            emit finished(summary);
        });
    });
    m_thread->setObjectName(QStringLiteral("RunWorker"));
    m_thread->start();
    return true;
}

void RunWorker::cancel()
{
    if (m_running)
        m_stop = true;
}

void RunWorker::postPending()
{
    m_hasPending = false;
    // Copied into a value of its own, as the job may overwrite the pending fields before the
    // window handles it.
    const RunProgressValue v{m_pending.doneBytes, m_pending.totalBytes, m_pending.file, m_pending.files,
                             QString::fromStdString(m_pendingPath)};
    post([this, v] { emit progress(v); });
}

void RunWorker::postPendingFiles()
{
    m_hasPendingFiles = false;
    post([this, files = m_pendingFiles] { emit filesDone(files.first, files.second); });
}

// Progress is thinned to one post per interval, the newest value replacing the older; problems,
// finished files and merges are each posted.
RunCallbacks RunWorker::callbacks()
{
    RunCallbacks c;
    c.progress = [this](int done, int total) {
        m_pendingFiles = {done, total};
        m_hasPendingFiles = true;
        const auto now = std::chrono::steady_clock::now();
        if (now - m_lastFiles < kProgressInterval)
            return;
        m_lastFiles = now;
        postPendingFiles();
    };
    c.bytes = [this](const RunProgress& p) {
        m_pending = p;
        // The text is copied because postPending() may run after this call, when the pointer may
        // no longer hold; a null path becomes an empty one.
        m_pendingPath.assign(p.path != nullptr ? *p.path : std::string());
        m_hasPending = true;
        const auto now = std::chrono::steady_clock::now();
        if (now - m_lastProgress < kProgressInterval)
            return;
        m_lastProgress = now;
        postPending();
    };
    c.problem = [this](const std::string& message) {
        post([this, m = QString::fromStdString(message)] { emit problem(m); });
    };
    c.fileDone = [this](const FileReport& report) { post([this, report] { emit fileDone(report); }); };
    c.mergeCompleted = [this](const std::string& folder) {
        post([this, f = QString::fromStdString(folder)] { emit mergeCompleted(f); });
    };
    return c;
}

} // namespace qm

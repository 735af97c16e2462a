// SPDX-License-Identifier: MIT
// Runs an engine job (a run, a dry run) on a thread of its own and carries what the engine
// reports back to the window's thread as signals, so the window keeps painting and answering
// while the job reads and writes. The engine knows nothing of this: the job gets the callbacks
// to pass to the engine and the stop flag to put into its RunOptions.
//
// Every signal is emitted on the thread that owns the worker (the window's), in the order the
// engine reported, and finished() comes last. Progress (bytes and the file counter) is passed on
// at most every kProgressInterval and once more when the job ends, never once per block read or
// per file: a run over many small files would otherwise keep the window repainting its bar.
#pragma once

#include "engine/run.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

class QThread;

namespace qm {

// RunProgress as a value that may cross threads.
struct RunProgressValue {
    std::uint64_t doneBytes = 0;
    std::uint64_t totalBytes = 0;
    int file = 0;  // the list position of the file in hand, from 0
    int files = 0; // paths in the list
    QString path;  // the file in hand
};

class RunWorker final : public QObject {
    Q_OBJECT
public:
    // The work: calls the engine with `callbacks` and `stop` (as RunOptions::stop), returns its
    // summary. It runs on the worker's thread; whatever it captures must stay valid until then,
    // so it is best given copies.
    using Job = std::function<RunSummary(const RunCallbacks& callbacks, const std::atomic<bool>& stop)>;

    static constexpr std::chrono::milliseconds kProgressInterval{50};

    explicit RunWorker(QObject* parent = nullptr);
    // Stops a job still running and waits for it: nothing is left half written.
    ~RunWorker() override;

    // Starts `job`; false (and nothing started) while another job runs.
    bool start(Job job);
    // From start() until finished() has been emitted.
    bool isRunning() const { return m_running; }
    // Asks the job to stop after the block in hand; finished() follows as usual.
    void cancel();
    bool cancelled() const { return m_stop.load(); }

signals:
    void progress(const qm::RunProgressValue& progress);
    // After each listed file: the file counter and the task's file count.
    void filesDone(int done, int total);
    void problem(const QString& message);
    void fileDone(const qm::FileReport& report);
    void mergeCompleted(const QString& mergeFolder);
    void finished(const qm::RunSummary& summary);

private:
    RunCallbacks callbacks();
    // Runs `fn` on the worker's own thread, after everything posted before it.
    template <typename Fn>
    void post(Fn fn);
    // Pass on the latest progress held back.
    void postPending();
    void postPendingFiles();

    std::atomic<bool> m_stop{false};
    bool m_running = false;
    QThread* m_thread = nullptr;
    // Touched by the job's thread only, while it runs.
    std::chrono::steady_clock::time_point m_lastProgress;
    std::chrono::steady_clock::time_point m_lastFiles;
    std::pair<int, int> m_pendingFiles;
    bool m_hasPendingFiles = false;
    RunProgress m_pending;
    std::string m_pendingPath;
    bool m_hasPending = false;
};

} // namespace qm

Q_DECLARE_METATYPE(qm::RunProgressValue)
Q_DECLARE_METATYPE(qm::FileReport)
Q_DECLARE_METATYPE(qm::RunSummary)

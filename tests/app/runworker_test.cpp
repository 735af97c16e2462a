// SPDX-License-Identifier: MIT
// The worker that runs an engine job off the window's thread: what the job reports arrives on
// the window's thread in the order it was reported, finished() last; byte progress is thinned
// out; cancel() reaches the job's stop flag; a worker dropped mid-job stops and waits for it.
#include "app/runworker.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <thread>

using namespace qm;

class RunWorkerTest : public QObject {
    Q_OBJECT

private slots:
    void reportsArriveInOrderOnTheWindowsThreadAndFinishedComesLast()
    {
        RunWorker worker;
        QStringList seen;
        QList<QThread*> threads;
        auto note = [&](const QString& what) {
            seen << what;
            threads << QThread::currentThread();
        };
        connect(&worker, &RunWorker::problem, this, [&](const QString& m) { note("problem " + m); });
        connect(&worker, &RunWorker::fileDone, this,
                [&](const FileReport& r) { note(QStringLiteral("file %1 %2").arg(r.index).arg(QString::fromStdString(r.input))); });
        connect(&worker, &RunWorker::filesDone, this, [&](int done, int total) { note(QStringLiteral("files %1/%2").arg(done).arg(total)); });
        connect(&worker, &RunWorker::mergeCompleted, this, [&](const QString& f) { note("merged " + f); });
        connect(&worker, &RunWorker::progress, this,
                [&](const RunProgressValue& p) { note(QStringLiteral("bytes %1/%2 %3").arg(p.doneBytes).arg(p.totalBytes).arg(p.path)); });
        QSignalSpy finished(&worker, &RunWorker::finished);

        QThread* jobThread = nullptr;
        QVERIFY(worker.start([&](const RunCallbacks& c, const std::atomic<bool>&) {
            jobThread = QThread::currentThread();
            const std::string path = "/in/a.txt";
            c.bytes(RunProgress{10, 20, 0, 2, &path});
            c.problem("a problem");
            FileReport report;
            report.index = 0;
            report.input = path;
            c.fileDone(report);
            c.progress(1, 2);
            c.mergeCompleted("/merge");
            RunSummary summary;
            summary.files = 2;
            summary.problems = 1;
            return summary;
        }));
        QVERIFY(worker.isRunning());
        QVERIFY(!worker.start([](const RunCallbacks&, const std::atomic<bool>&) { return RunSummary{}; }));
        QVERIFY(finished.wait(10000));
        QVERIFY(!worker.isRunning());

        QCOMPARE(seen, (QStringList{"bytes 10/20 /in/a.txt", "problem a problem", "file 0 /in/a.txt", "files 1/2",
                                    "merged /merge"}));
        for (QThread* t : threads)
            QCOMPARE(t, QThread::currentThread());
        QVERIFY(jobThread != QThread::currentThread());
        QCOMPARE(finished.size(), 1);
        const auto summary = finished.first().first().value<RunSummary>();
        QCOMPARE(summary.files, 2);
        QCOMPARE(summary.problems, 1);

        // The worker takes the next job once the last has finished.
        QVERIFY(worker.start([](const RunCallbacks&, const std::atomic<bool>&) { return RunSummary{}; }));
        QVERIFY(finished.wait(10000));
    }

    // A job reporting every block of a fast read must not post an event per block: the window's
    // thread would spend its time on them. The last value always arrives.
    void byteProgressIsThinnedOutAndItsLastValueArrives()
    {
        RunWorker worker;
        QList<RunProgressValue> values;
        connect(&worker, &RunWorker::progress, this, [&](const RunProgressValue& p) { values << p; });
        QSignalSpy finished(&worker, &RunWorker::finished);
        constexpr std::uint64_t kBlocks = 2'000'000;
        qint64 jobMs = 0;
        QVERIFY(worker.start([&](const RunCallbacks& c, const std::atomic<bool>&) {
            QElapsedTimer clock;
            clock.start();
            const std::string path = "/in/big.txt";
            for (std::uint64_t i = 1; i <= kBlocks; ++i)
                c.bytes(RunProgress{i, kBlocks, 0, 1, &path});
            jobMs = clock.elapsed();
            return RunSummary{};
        }));
        QVERIFY(finished.wait(30000));
        QVERIFY(!values.isEmpty());
        QCOMPARE(values.last().doneBytes, kBlocks);
        QCOMPARE(values.last().path, QStringLiteral("/in/big.txt"));
        // One at the start, one per interval, the last one.
        const qint64 bound = 2 + jobMs / RunWorker::kProgressInterval.count() + 1;
        QVERIFY2(values.size() <= bound, qPrintable(QStringLiteral("%1 values in %2 ms").arg(values.size()).arg(jobMs)));
        for (int i = 1; i < values.size(); ++i)
            QVERIFY(values[i].doneBytes > values[i - 1].doneBytes);
    }

    void cancelReachesTheJobsStopFlag()
    {
        RunWorker worker;
        QSignalSpy finished(&worker, &RunWorker::finished);
        std::atomic<bool> started{false};
        QVERIFY(worker.start([&](const RunCallbacks&, const std::atomic<bool>& stop) {
            started = true;
            while (!stop.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            RunSummary summary;
            summary.stopped = true;
            return summary;
        }));
        QTRY_VERIFY(started.load());
        QVERIFY(!worker.cancelled());
        worker.cancel();
        QVERIFY(worker.cancelled());
        QVERIFY(finished.wait(10000));
        QVERIFY(finished.first().first().value<RunSummary>().stopped);
        QVERIFY(!worker.isRunning());
    }

    // Closing the window destroys the worker: the job is stopped and waited for, and nothing it
    // reported afterwards reaches a receiver.
    void aWorkerDestroyedMidJobStopsItAndWaits()
    {
        std::atomic<bool> ended{false};
        std::atomic<bool> started{false};
        int reports = 0;
        {
            RunWorker worker;
            connect(&worker, &RunWorker::problem, this, [&] { ++reports; });
            QVERIFY(worker.start([&](const RunCallbacks& c, const std::atomic<bool>& stop) {
                started = true;
                while (!stop.load())
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                c.problem("after the stop");
                ended = true;
                return RunSummary{};
            }));
            QTRY_VERIFY(started.load());
        }
        QVERIFY(ended.load());
        QCoreApplication::processEvents();
        QCOMPARE(reports, 0);
    }
};

QTEST_MAIN(RunWorkerTest)
#include "runworker_test.moc"

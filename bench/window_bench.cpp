// SPDX-License-Identifier: MIT
// Times Run Task in the window, where the engine runs on RunWorker's thread and the window's
// event loop goes on answering, against the same recorded run called directly on the calling
// thread (no worker, no event loop) and against quillmere-run, over one file.
// Prints the median and the fastest run of each side and their ratios. The window runs offscreen unless
// QT_QPA_PLATFORM says otherwise.
//
//   window_bench FILE [RUNS] [QUILLMERE_RUN]
//
// The task replaces "lorem" with "LOREM" (bench/run.sh's literal replace); results are written
// in a temporary folder, beside a link to FILE, and removed after every run.
#include "app/actions.h"
#include "app/commandstates.h"
#include "app/frmbook.h"
#include "app/options.h"
#include "app/runtaskcommand.h"
#include "engine/run.h"
#include "engine/runrecord.h"
#include "taskdef/tasksettings.h"
#include "workspace/edittask.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double fastest(const std::vector<double>& v)
{
    return v.empty() ? 0 : *std::min_element(v.begin(), v.end());
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: window_bench FILE [RUNS] [QUILLMERE_RUN]\n");
        return 2;
    }
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString source = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const QString runner = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral(QUILLMERE_RUN_EXE);

    QTemporaryDir dir;
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
    const QString input = dir.filePath(QStringLiteral("in.txt"));
    const QString output = input + QStringLiteral(".modify");
    const std::string data = dir.filePath(QStringLiteral("data")).toStdString();
    if (!QFile::link(source, input)) {
        std::fprintf(stderr, "window_bench: cannot link %s\n", qPrintable(source));
        return 2;
    }

    qm::frmBook book;
    book.runTask().setDataFolder(data);
    book.runTask().setFolderOpener([](const QString&) {});
    book.Form_Load({});
    qm::TaskTree& tree = book.tree();
    qm::TaskNode* task = tree.firstTopLevel();
    tree.setTag(tree.addLastChild(task, "in"), input.toStdString());
    qm::TaskSettings settings;
    settings.pageCode = "4";
    settings.find1 = "lorem";
    settings.replace1 = "LOREM";
    const qm::EditTaskFiles prepared = qm::PrepareEditTask(*task, data);
    std::string error;
    if (!prepared.ok || !qm::WriteTaskSettings(prepared.settingsStem + ".ttp", settings, error)) {
        std::fprintf(stderr, "window_bench: %s\n", prepared.ok ? error.c_str() : prepared.message.c_str());
        return 2;
    }
    tree.select(task);
    book.commandStates().refresh();
    const qm::TaskFileList files{input.toStdString()};

    std::vector<double> window, direct, cli;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer clock;
        clock.start();
        book.actions().RunTask->trigger();
        while (book.runTask().running())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        window.push_back(clock.nsecsElapsed() / 1e9);
        QFile::remove(output);

        qm::RunOptions options;
        options.jobs = book.options().value().jobs;
        // The callbacks the window gives, doing nothing: the engine measures and reports the same.
        qm::RunCallbacks callbacks;
        callbacks.progress = [](int, int) {};
        callbacks.bytes = [](const qm::RunProgress&) {};
        callbacks.problem = [](const std::string&) {};
        callbacks.fileDone = [](const qm::FileReport&) {};
        callbacks.mergeCompleted = [](const std::string&) {};
        std::string record;
        clock.restart();
        qm::RecordedRun("My Batch Task", settings, files, data, 1, options, callbacks, record, error);
        direct.push_back(clock.nsecsElapsed() / 1e9);
        QFile::remove(output);

        clock.restart();
        QProcess process;
        process.start(runner, {QStringLiteral("--data-folder"), QString::fromStdString(data), QStringLiteral("--quiet"),
                               QStringLiteral("My Batch Task")});
        if (!process.waitForFinished(-1) || process.exitCode() != 0) {
            std::fprintf(stderr, "window_bench: %s failed: %s\n", qPrintable(runner),
                         process.readAllStandardError().constData());
            return 1;
        }
        cli.push_back(clock.nsecsElapsed() / 1e9);
        QFile::remove(output);
    }
    std::printf("%s, %lld MB, replace, %d runs: median, fastest\n", qPrintable(source),
                static_cast<long long>(QFileInfo(source).size() >> 20), runs);
    std::printf("Run Task in the window (worker)   %7.3fs %7.3fs\n", median(window), fastest(window));
    std::printf("the engine called directly        %7.3fs %7.3fs   window / direct %5.2fx %5.2fx\n", median(direct),
                fastest(direct), median(window) / median(direct), fastest(window) / fastest(direct));
    std::printf("quillmere-run                     %7.3fs %7.3fs   window / runner %5.2fx %5.2fx\n", median(cli),
                fastest(cli), median(window) / median(cli), fastest(window) / fastest(cli));
    return 0;
}

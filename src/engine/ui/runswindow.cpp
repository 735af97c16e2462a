// SPDX-License-Identifier: MIT
#include "engine/ui/runswindow.h"

#include "engine/runrecord.h"
#include "ui/dialogs.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qm {

namespace {

// Column 0 carries the record's full path under this role, because the list shows only the file
// name. selectedRecord() reads it back, so reload() must set it on each item.
constexpr int kPathRole = Qt::UserRole;

QStringList lines(const std::vector<std::string>& from)
{
    QStringList out;
    for (const std::string& line : from)
        out.append(QString::fromStdString(line));
    return out;
}

} // namespace

// The trailing Z makes the parsed time UTC, so toLocalTime() shifts it: at one hour ahead of UTC,
// "2026-12-18T22:15:40.123456Z" becomes "2026-12-18 23:15:40", without the fraction.
QString RunTimeText(const std::string& started)
{
    QDateTime time = QDateTime::fromString(QString::fromStdString(started), Qt::ISODateWithMs);
    // Text that is no ISO time is shown unchanged, so the row still tells what the record holds.
    if (!time.isValid())
        return QString::fromStdString(started);
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Builds the widgets, connects them and then fills the list. reload() has to come last, since it
// uses the title, list, output and buttons. `rerun` may be empty; its button then stays disabled.
RunsWindow::RunsWindow(std::string dataFolder, std::string task, std::function<void()> rerun, QWidget* parent)
    : QDialog(parent), m_dataFolder(std::move(dataFolder)), m_task(std::move(task)), m_rerun(std::move(rerun))
{
    setObjectName(QStringLiteral("frmRuns"));
    setWindowTitle(QStringLiteral("Runs of %1").arg(QString::fromStdString(m_task)));
    setSizeGripEnabled(true);

    m_title = new QLabel(this);
    m_title->setWordWrap(true);
    m_runs = new QTreeWidget(this);
    m_runs->setObjectName(QStringLiteral("lvRuns"));
    m_runs->setRootIsDecorated(false);
    m_runs->setUniformRowHeights(true);
    m_runs->setHeaderLabels({QStringLiteral("Time"), QStringLiteral("Files"), QStringLiteral("Problems"),
                             QStringLiteral("Results"), QStringLiteral("Record")});
    m_runs->header()->setStretchLastSection(true);

    m_output = new QPlainTextEdit(this);
    m_output->setObjectName(QStringLiteral("txtRunOutput"));
    m_output->setReadOnly(true);
    m_output->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_output->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_output->setPlaceholderText(QStringLiteral("What Verify, Remove Outputs and Re-run Changed do is shown here."));

    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(m_runs);
    split->addWidget(m_output);
    split->setChildrenCollapsible(false);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);

    m_verify = new QPushButton(QStringLiteral("&Verify"), this);
    m_verify->setObjectName(QStringLiteral("cmdVerify"));
    m_verify->setToolTip(QStringLiteral("List the inputs and results of this run that changed since"));
    m_remove = new QPushButton(QStringLiteral("&Remove Outputs..."), this);
    m_remove->setObjectName(QStringLiteral("cmdRemoveOutputs"));
    m_remove->setToolTip(QStringLiteral("Remove the results still as this run wrote them, and the folders it made "
                                        "once empty"));
    m_again = new QPushButton(QStringLiteral("Re-run &Changed"), this);
    m_again->setObjectName(QStringLiteral("cmdRerunChanged"));
    m_again->setToolTip(QStringLiteral("Run the task again on the inputs changed since its runs, or whose results "
                                       "are missing"));
    auto* close = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(close, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_verify);
    buttons->addWidget(m_remove);
    buttons->addWidget(m_again);
    buttons->addStretch(1);
    buttons->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_title);
    layout->addWidget(split, 1);
    layout->addLayout(buttons);

    connect(m_verify, &QPushButton::clicked, this, &RunsWindow::verify);
    connect(m_remove, &QPushButton::clicked, this, &RunsWindow::removeOutputs);
    connect(m_again, &QPushButton::clicked, this, &RunsWindow::rerunChanged);
    connect(m_runs, &QTreeWidget::currentItemChanged, this, [this] { updateButtons(); });
    resize(900, 560);
    reload();
}

// Rebuilds the list from the records on disk. Walking the paths backwards puts the newest run on
// top, which relies on ListRunRecords() giving the oldest first.
void RunsWindow::reload()
{
    m_runs->clear();
    const std::vector<std::string> paths = ListRunRecords(m_dataFolder, m_task);
    QStringList unreadable;
    for (auto it = paths.rbegin(); it != paths.rend(); ++it) {
        RunRecord record;
        std::string error;
        // The item gets its path before the record is read, so an unreadable record still has a
        // row that can be selected, with the error as its tooltip and the number columns left
        // blank.
        auto* item = new QTreeWidgetItem(m_runs);
        const QString path = QString::fromStdString(*it);
        item->setData(0, kPathRole, path);
        // For a path without a slash lastIndexOf() gives -1, so mid() starts at 0 and keeps the
        // whole text.
        item->setText(4, path.mid(path.lastIndexOf(QLatin1Char('/')) + 1));
        item->setToolTip(4, path);
        if (!ReadRunRecord(*it, record, error)) {
            item->setText(0, QStringLiteral("(cannot be read)"));
            item->setToolTip(0, QString::fromStdString(error));
            unreadable.append(QString::fromStdString(error));
            continue;
        }
        item->setText(0, RunTimeText(record.started) + (record.stopped ? QStringLiteral(" (stopped)") : QString()));
        item->setText(1, QString::number(record.files));
        item->setText(2, QString::number(record.problems));
        item->setText(3, QString::number(record.outputs.size()));
        for (int c = 1; c <= 3; ++c)
            item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    }
    // The count is of the records found, unreadable ones included. The task name is filled in
    // last, so a "%1" inside it is not taken for a place to fill.
    m_title->setText(paths.empty() ? QStringLiteral("%1 has no recorded runs yet: every Run Task leaves one.")
                                         .arg(QString::fromStdString(m_task))
                                   : QStringLiteral("%1 of %2, the newest first.")
                                         .arg(paths.size() == 1 ? QStringLiteral("1 run")
                                                                : QStringLiteral("%1 runs").arg(paths.size()))
                                         .arg(QString::fromStdString(m_task)));
    // The fifth column is left out because it stretches over the remaining width.
    for (int c = 0; c < 4; ++c)
        m_runs->resizeColumnToContents(c);
    if (m_runs->topLevelItemCount() > 0)
        m_runs->setCurrentItem(m_runs->topLevelItem(0));
    // With no read errors the output pane keeps what it showed before.
    if (!unreadable.isEmpty())
        showText(unreadable);
    // Needed besides the selection signal: an empty list selects nothing and sends none, yet the
    // buttons must still be set.
    updateButtons();
}

QString RunsWindow::selectedRecord() const
{
    const QTreeWidgetItem* item = m_runs->currentItem();
    return item ? item->data(0, kPathRole).toString() : QString();
}

// Verify and Remove Outputs work on one record and need a selection. Re-run Changed works on the
// task, so it depends only on there being a callback.
void RunsWindow::updateButtons()
{
    const bool selected = !selectedRecord().isEmpty();
    m_verify->setEnabled(selected);
    m_remove->setEnabled(selected);
    m_again->setEnabled(m_rerun != nullptr);
}

void RunsWindow::showText(const QStringList& text)
{
    m_output->setPlainText(text.join(QLatin1Char('\n')));
}

// The record is read from disk again for each action instead of being kept from reload(), so the
// action sees the file as it is now. Without a selection it returns false silently; a failed read
// also puts its error in the output pane.
bool RunsWindow::readSelected(QString& path, RunRecord& record)
{
    path = selectedRecord();
    if (path.isEmpty())
        return false;
    std::string error;
    if (!ReadRunRecord(path.toStdString(), record, error)) {
        showText({QString::fromStdString(error)});
        return false;
    }
    return true;
}

void RunsWindow::verify()
{
    QString path;
    RunRecord record;
    if (!readSelected(path, record))
        return;
    int changed = 0;
    QStringList text = lines(VerifyReport(record, changed));
    text.prepend(QStringLiteral("Verify %1:").arg(path));
    showText(text);
}

// Reads the record, asks, removes, then reports. The record that supplied the count and time in
// the question is the same one handed to RemoveRunOutputs(), not one read again after the answer.
void RunsWindow::removeOutputs()
{
    QString path;
    RunRecord record;
    if (!readSelected(path, record))
        return;
    // The number is of all results in the record, including those changed since the run, so fewer
    // may be removed than it says.
    const QString question =
        QStringLiteral("Remove the %1 results of the run of %2 that are still as it wrote them, and the folders it "
                       "made once they are empty?\n\nResults changed since are kept, and no input is ever removed.")
            .arg(record.outputs.size())
            .arg(RunTimeText(record.started));
    // Anything other than Yes leaves the files alone.
    if (dialogs().message(this, question, {}, Dialogs::Buttons::YesNo, Dialogs::Icon::Question) != Dialogs::Answer::Yes)
        return;
    const RemoveResult result = RemoveRunOutputs(record);
    QStringList text = lines(RemoveReport(result));
    text += lines(result.problems);
    // Tested before the heading is prepended; afterwards the list could no longer be empty.
    if (text.isEmpty())
        text.append(QStringLiteral("nothing to remove"));
    text.prepend(QStringLiteral("Remove outputs of %1:").arg(path));
    showText(text);
}

void RunsWindow::rerunChanged()
{
    if (!m_rerun)
        return;
    // Nothing else on the records while the run goes on; reload() gives the buttons back.
    for (QPushButton* button : {m_verify, m_remove, m_again})
        button->setEnabled(false);
    // Buttons and text are set before the callback runs, because it may call rerunEnded() before
    // it returns. Done afterwards, they would overwrite the outcome and leave the buttons
    // disabled.
    m_output->setPlainText(QStringLiteral("Re-run changed \u2026"));
    m_rerun();
}

// The text is set after reload(), which may fill the output pane with read errors; the other way
// round those would replace the outcome of the run.
void RunsWindow::rerunEnded(const QString& text)
{
    reload();
    m_output->setPlainText(text);
}

} // namespace qm

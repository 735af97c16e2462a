/*
 * Carries out New, Open, Save, Save As and the closing question for the one document in the
 * window. Commands that would replace the document first end a label edit in the tree, then ask
 * about unsaved changes, and only then touch the tree and m_state. The three ways of loading meet
 * in finishLoad, which passes the outcome on to the options, the caption, the recent files and the
 * selection. Saving goes through write for the current name or writeAs for a new one, and a false
 * result travels back up so that the command that asked for the save stops.
 */
#include "app/documentcommands.h"

#include "app/frmbook.h"
#include "app/options.h"
#include "app/viewerhooks.h"
#include "base/message.h"
#include "ui/dialogs.h"
#include "workspace/ui/tasktreeview.h"

#include <QDir>
#include <QFileInfo>

namespace qm {
namespace {

const QString kFullWidthQuestion = QString(QChar(0xFF1F));

// Strings outside the interface are std::string in UTF-8; fromStdString here and toStdString on
// the way back keep that encoding.
QString qs(const std::string& s)
{
    return QString::fromStdString(s);
}

// The document dialogs open with "*.tsk" in their name box: a file dialog takes a starting
// path whose last part is a name, and a pattern there lists the matching files.
QString withInitialName(const QString& folder)
{
    static const QString name = QStringLiteral("*.tsk");
    return folder.isEmpty() ? name : QDir(folder).filePath(name);
}

} // namespace

void DocumentCommands::refreshCaption()
{
    m_book.setWindowTitle(qs(m_state.caption()));
}

// True means the caller may discard the tree. After Yes that depends on the save: a failed one, or
// a cancelled file dialog, gives false, so the unsaved work stays.
bool DocumentCommands::askBeforeLosing(const QString& text, const QString& title)
{
    if (!m_state.DocumentChanged)
        return true;
    switch (dialogs().message(&m_book, text, title, Dialogs::Buttons::YesNoCancel,
                              Dialogs::Icon::Question)) {
    case Dialogs::Answer::Yes: return mnuSave_Click();
    case Dialogs::Answer::No: return true;
    default: return false;
    }
}

void DocumentCommands::mnuNew_Click()
{
    // A label still being edited is committed first, so that its change counts when
    // DocumentChanged is tested and is part of what gets saved.
    m_book.commitTreeEdit();
    if (!askBeforeLosing(QStringLiteral("Save the task") + kFullWidthQuestion, QStringLiteral("Open task")))
        return;
    TaskNode* first = NewDocument(m_book.tree(), m_state);
    m_book.tvMain()->setFocus();
    m_book.NodeSelection(first);
    refreshCaption();
}

void DocumentCommands::mnuOpen_Click()
{
    m_book.commitTreeEdit();
    if (!askBeforeLosing(QStringLiteral("Save the task") + kFullWidthQuestion, QStringLiteral("Open task")))
        return;
    Loadfile();
}

void DocumentCommands::Loadfile()
{
    const QString path = dialogs().openFile(&m_book, QStringLiteral("Open \u201CQuillmere\u201D Task File"),
                                            withInitialName(qs(m_book.options().value().BOIPath)), QStringLiteral("task file (*.tsk)"));
    // A cancelled dialog leaves the current document as it is, even if the user has just chosen
    // not to save it.
    if (path.isEmpty())
        return;
    const LoadOutcome outcome = qm::Loadfile(m_book.tree(), m_state, path.toStdString());
    finishLoad(outcome, false);
}

void DocumentCommands::CommandLineLoad(const std::string& path)
{
    finishLoad(qm::CommandLineLoad(m_book.tree(), m_state, path), true);
}

// The result tells whether the load was attempted, not whether it worked: false means the user
// kept the current document, and a file that fails to open still gives true after finishLoad has
// reported it.
bool DocumentCommands::openRecent(const std::string& path)
{
    m_book.commitTreeEdit();
    if (!askBeforeLosing(QStringLiteral("Save the Task") + kFullWidthQuestion, QStringLiteral("Open Task")))
        return false;
    const LoadOutcome outcome = qm::CommandLineLoad(m_book.tree(), m_state, path);
    // The tree is the document's own again (the changes were saved or given up), as after Open.
    if (outcome.opened)
        m_state.markSaved();
    finishLoad(outcome, false);
    return true;
}

// Fields that the load left empty change nothing, so this also serves a failed load. The caption
// and recent files read m_state, which the load must have updated before.
void DocumentCommands::finishLoad(const LoadOutcome& outcome, bool quietWhenUnopened)
{
    if (outcome.BOIPath)
        m_book.options().set(&Preferences::BOIPath, *outcome.BOIPath);
    if (outcome.DataPath)
        m_book.options().set(&Preferences::DataPath, *outcome.DataPath);
    refreshCaption();
    if (outcome.addToRecentFiles)
        m_book.viewer().EnterRecentFile(m_state.DocumentPath);
    if (outcome.selectNode != nullptr)
        m_book.NodeSelection(outcome.selectNode);
    // An opened document with a message gives a warning, an unopened one an error.
    // quietWhenUnopened silences only the second, so a start-up load that fails shows no message
    // here.
    if (!outcome.message.empty() && (outcome.opened || !quietWhenUnopened))
        dialogs().message(&m_book, qs(outcome.message), {}, Dialogs::Buttons::Ok,
                          outcome.opened ? Dialogs::Icon::Warning : Dialogs::Icon::Critical);
}

QString DocumentCommands::ChooseFiletoSave()
{
    QString path = dialogs().saveFile(&m_book, QStringLiteral("Save \u201CQuillmere\u201D Task file As"),
                                      withInitialName(QString()), QStringLiteral("Task File (*.tsk)"),
                                      QStringLiteral("tsk"));
    // A name without an extension gets ".tsk", so the Open dialog's filter shows the file.
    if (!path.isEmpty() && !QFileInfo(path).fileName().contains(u'.')) {
        path += QStringLiteral(".tsk");
        // The name has just changed, so a check the dialog made for the typed name does not cover
        // this file. Refusing returns an empty path, which callers treat like a cancelled dialog.
        if (QFileInfo::exists(path)
            && dialogs().message(&m_book, QStringLiteral("%1 already exists.\nDo you want to replace it?")
                                              .arg(qs(Quoted(path.toStdString()))),
                                 {}, Dialogs::Buttons::YesNo, Dialogs::Icon::Warning)
                   != Dialogs::Answer::Yes)
            return {};
    }
    return path;
}

bool DocumentCommands::writeAs(const QString& path)
{
    // The document takes the new name only once the file is written: a failed Save As leaves
    // the caption, the recent documents and the next Save with the name that holds the document.
    DocumentState next = m_state;
    // From here to the assignment after the save, only the copy carries the new name.
    next.setTitled(path.toStdString());
    std::string error;
    if (!SaveDocument(m_book.tree(), next, error)) {
        dialogs().message(&m_book,
                          QStringLiteral("The task file %1 could not be saved: %2")
                              .arg(qs(Quoted(next.DocumentPath)), qs(error)),
                          {}, Dialogs::Buttons::Ok, Dialogs::Icon::Critical);
        return false;
    }
    m_state = next;
    m_book.viewer().EnterRecentFile(m_state.DocumentPath);
    refreshCaption();
    return true;
}

// Works on m_state directly, without the copy writeAs makes, because the name stays the same
// whether or not the save succeeds.
bool DocumentCommands::write()
{
    std::string error;
    if (SaveDocument(m_book.tree(), m_state, error))
        return true;
    dialogs().message(&m_book,
                      QStringLiteral("The task file %1 could not be saved: %2")
                          .arg(qs(Quoted(m_state.DocumentPath)), qs(error)),
                      {}, Dialogs::Buttons::Ok, Dialogs::Icon::Critical);
    return false;
}

bool DocumentCommands::mnuSave_Click()
{
    m_book.commitTreeEdit();
    if (!m_state.HasDocumentPath) {
        const QString path = ChooseFiletoSave();
        // The && keeps an empty path from writeAs and reports the cancelled dialog as not saved.
        return !path.isEmpty() && writeAs(path);
    }
    return write();
}

bool DocumentCommands::mnuSaveAs_Click()
{
    m_book.commitTreeEdit();
    // A cancelled dialog of a document that has a file writes it to its current file.
    const QString path = ChooseFiletoSave();
    if (!path.isEmpty())
        return writeAs(path);
    // Without a file there is nowhere to write after a cancelled dialog, so the save counts as not
    // done.
    if (!m_state.HasDocumentPath)
        return false;
    return write();
}

bool DocumentCommands::Form_Unload()
{
    m_book.commitTreeEdit();
    // The settings are saved before the question, so they are kept even when the user then cancels
    // the exit.
    m_book.viewer().SaveSet();
    if (!m_state.DocumentChanged)
        return true;
    switch (dialogs().message(&m_book, QStringLiteral("Do you want save task") + kFullWidthQuestion,
                              QStringLiteral("EXIT"), Dialogs::Buttons::YesNoCancel,
                              Dialogs::Icon::Question)) {
    // Closing depends on the save here: if it fails or its dialog is cancelled, the result is
    // false, as for Cancel.
    case Dialogs::Answer::Yes: return mnuSave_Click();
    case Dialogs::Answer::No: return true;
    default: return false;
    }
}

} // namespace qm

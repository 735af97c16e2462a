// The document commands of the File menu: New, Open, Save, Save As, a recent document, and the
// question before unsaved changes are lost, with the dialogs they show. The reading, writing and
// state changes themselves are the workspace's; this part asks the user and shows the outcome.
#pragma once

#include "workspace/document.h"

#include <QString>

namespace qm {

class frmBook;
struct LoadOutcome;

class DocumentCommands {
public:
    explicit DocumentCommands(frmBook& book) : m_book(book) {}

    DocumentState& state() { return m_state; }
    const DocumentState& state() const { return m_state; }

    void mnuNew_Click();
    void mnuOpen_Click();
    // Each returns true when the document was written.
    bool mnuSave_Click();
    bool mnuSaveAs_Click();
    // A recent document: asks about unsaved changes, then loads `path` as from the command line.
    // Returns false when the user cancelled (or a wanted save did not happen).
    bool openRecent(const std::string& path);
    // The start-up load of the command line's document; no message when it cannot be read.
    void CommandLineLoad(const std::string& path);
    // Closing: true when the window may close.
    bool Form_Unload();

    // Shows the window caption for the document state.
    void refreshCaption();

private:
    // Asks `text` under `title` when the document has changes. False: do not go on (Cancel, or
    // Yes when the save did not happen, so that the changes are not lost).
    bool askBeforeLosing(const QString& text, const QString& title);
    // The name chosen in the save dialog, ".tsk" added to one without an extension; empty
    // when cancelled.
    QString ChooseFiletoSave();
    // Writes the document under `path`; only then is it the document's name.
    bool writeAs(const QString& path);
    bool write();
    void Loadfile();
    void finishLoad(const LoadOutcome& outcome, bool quietWhenUnopened);

    frmBook& m_book;
    DocumentState m_state;
};

} // namespace qm

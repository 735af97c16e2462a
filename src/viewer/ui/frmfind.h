// The find dialog frmFind and the three find commands of the Edit menu: Find, Find Next and
// Find In All File. The dialog only collects the request; FindInPane carries it out on the pane.
#pragma once

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace qm {

class TaskNode;
class TaskTree;
class TextPane;

// One search step in the pane from its selection start; selects the match and repaints, or says
// "Can't find " with the text in double quotes.
void FindInPane(TextPane& pane, QWidget* parent);

class frmFind : public QDialog {
    Q_OBJECT
public:
    // `pane` is searched by the Find button; not owned.
    frmFind(TextPane& pane, QWidget* parent = nullptr);

    QLabel* Label1;
    QLineEdit* Text1;
    QGroupBox* Frame1;
    QRadioButton* optDirection[2];
    QCheckBox* chkCase;
    QPushButton* cmdFind;
    QPushButton* cmdcancel;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void storeAndClose();
    TextPane& m_pane;
};

// The Edit menu's find commands over one pane.
class FindCommands {
public:
    FindCommands(TextPane& pane, QWidget* window) : m_pane(pane), m_window(window) {}

    // "&Find": shows frmFind as a modal dialog, built afresh each time.
    void Find();
    // "Find &Next": repeats the last search, or opens the dialog when there is none.
    void FindNext();
    // "Find In &All File": asks for a text and adds a result node to `tree`; returns it, or null
    // when the question was cancelled or answered with nothing.
    TaskNode* FindInAllFile(TaskTree& tree);

private:
    TextPane& m_pane;
    QWidget* m_window;
};

} // namespace qm

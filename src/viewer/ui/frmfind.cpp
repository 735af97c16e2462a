/*
 * Runs the find dialog and the find commands over one text pane. They share a single FindState:
 * the dialog's controls write into it, FindInPane takes one step from the pane's selection, and
 * the hit it selects is where the next step goes on. Opening the dialog or editing its text sets
 * FindRestart, so that the following step may match at the caret itself.
 */
#include "viewer/ui/frmfind.h"

#include "ui/dialogs.h"
#include "viewer/find.h"
#include "viewer/findinall.h"
#include "viewer/ui/textpane.h"
#include "workspace/tasktree.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace qm {

void FindInPane(TextPane& pane, QWidget* parent)
{
    // Never a search over part of the file: whatever has not arrived yet is added first.
    pane.finishLoading();
    FindState& st = findState();
    // A view of the pane's text, not a copy. Positions found in it count UTF-16 units and go to
    // selectSpan unchanged.
    const QStringView text = pane.textView();
    const std::u16string_view hay(reinterpret_cast<const char16_t*>(text.utf16()),
                                  static_cast<std::size_t>(text.size()));
    // After a hit at 10 the selection starts there and LastFindPos is 10 too, so the next forward
    // step begins at 11 and a backward one tries 9 first. Upper case is taken unit by unit, so a
    // match is as long as the search text and "ß" does not match "SS".
    const FindStepResult r = FindStep(st, hay, pane.selStart(), [](char16_t c) {
        return static_cast<char16_t>(QChar(c).toUpper().unicode());
    });
    if (r.found) {
        pane.selectSpan(r.position, static_cast<qint64>(st.FindText.size()));
        pane.ensureCursorVisible();
        // Draws the selection at once instead of waiting for the event loop.
        pane.viewport()->repaint();
    } else {
        dialogs().message(parent, QStringLiteral("Can't find \"%1\"")
                                      .arg(QString::fromStdU16String(st.FindText)));
    }
}

frmFind::frmFind(TextPane& pane, QWidget* parent) : QDialog(parent), m_pane(pane)
{
    setWindowTitle(QStringLiteral("Find"));
    setObjectName(QStringLiteral("frmFind"));

    Label1 = new QLabel(QStringLiteral("Text to find(&N):"), this);
    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setToolTip(QStringLiteral("要查找的文本"));
    Label1->setBuddy(Text1);

    Frame1 = new QGroupBox(QStringLiteral("Direction"), this);
    optDirection[1] = new QRadioButton(QStringLiteral("Forward(&D)"), Frame1);
    optDirection[1]->setToolTip(QStringLiteral("搜索到文档尾部"));
    optDirection[0] = new QRadioButton(QStringLiteral("backward(&U)"), Frame1);
    optDirection[0]->setToolTip(QStringLiteral("搜索到文档头部"));
    auto* frameLayout = new QHBoxLayout(Frame1);
    frameLayout->addWidget(optDirection[1]);
    frameLayout->addWidget(optDirection[0]);

    chkCase = new QCheckBox(QStringLiteral("Match case(&C)"), this);
    chkCase->setToolTip(QStringLiteral("大小写敏感"));

    cmdFind = new QPushButton(QStringLiteral("Find(&F)"), this);
    cmdFind->setToolTip(QStringLiteral("开始搜索"));
    cmdFind->setDefault(true);
    cmdFind->setEnabled(false);
    cmdcancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdcancel->setToolTip(QStringLiteral("返回记事本"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(Text1, 0, 1);
    grid->addWidget(cmdFind, 0, 2);
    grid->addWidget(Frame1, 1, 0, 1, 2);
    grid->addWidget(cmdcancel, 1, 2, Qt::AlignTop);
    grid->addWidget(chkCase, 2, 0, 1, 2);

    const FindState& st = findState();
    // The direction doubles as the index into optDirection, so it is checked first; with another
    // value neither button starts out checked.
    if (st.FindDirection == 0 || st.FindDirection == 1)
        optDirection[st.FindDirection]->setChecked(true);

    connect(Text1, &QLineEdit::textChanged, this, [this](const QString& t) {
        findState().FindRestart = true;
        cmdFind->setEnabled(!t.isEmpty());
    });
    // clicked comes from the user and not from setChecked, so filling the controls from the state
    // does not write back into it.
    connect(chkCase, &QCheckBox::clicked, this, [](bool on) { findState().MatchCase = on ? 1 : 0; });
    for (int i = 0; i < 2; ++i)
        connect(optDirection[i], &QRadioButton::clicked, this,
                [i] { findState().FindDirection = static_cast<std::int16_t>(i); });
    // The text reaches the shared state only here or on Cancel, not while typing. The dialog is
    // passed as parent for the message about a failed search.
    connect(cmdFind, &QPushButton::clicked, this, [this] {
        findState().FindText = Text1->text().toStdU16String();
        FindInPane(m_pane, this);
    });
    connect(cmdcancel, &QPushButton::clicked, this, &frmFind::storeAndClose);
    Text1->installEventFilter(this);
}

bool frmFind::eventFilter(QObject* watched, QEvent* event)
{
    // Selected after the focus arrives, so that the click that gave it does not undo it.
    if (watched == Text1 && event->type() == QEvent::FocusIn)
        QTimer::singleShot(0, Text1, &QLineEdit::selectAll);
    return QDialog::eventFilter(watched, event);
}

void frmFind::keyPressEvent(QKeyEvent* event)
{
    // Escape is the Cancel button, which stores; only the close box leaves without storing.
    if (event->key() == Qt::Key_Escape) {
        cmdcancel->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void frmFind::storeAndClose()
{
    // The direction needs no storing here, since its buttons write it on each click. Text typed
    // but never searched for is kept for Find Next.
    FindState& st = findState();
    st.FindText = Text1->text().toStdU16String();
    st.MatchCase = chkCase->isChecked() ? 1 : 0;
    reject();
}

void FindCommands::Find()
{
    FindState& st = findState();
    frmFind dlg(m_pane, m_window);
    const QString selected = m_pane.selectedText();
    // Selected text takes precedence over the last search text. Setting a text that is not empty
    // also enables the Find button through textChanged.
    dlg.Text1->setText(selected.isEmpty() ? QString::fromStdU16String(st.FindText) : selected);
    // Set here as well because putting an empty text into the empty field emits no textChanged.
    st.FindRestart = true;
    if (st.MatchCase == 1)
        dlg.chkCase->setChecked(true);
    m_pane.setFocus();
    dlg.exec();
}

void FindCommands::FindNext()
{
    // Without a search text there is nothing to repeat, so the dialog opens instead.
    if (!findState().FindText.empty())
        FindInPane(m_pane, m_window);
    else
        Find();
}

TaskNode* FindCommands::FindInAllFile(TaskTree& tree)
{
    QString answer;
    // Cancel and an empty answer both return null and leave the find state as it was.
    if (!dialogs().input(m_window, QStringLiteral("What do you want to find in all files?"), {}, answer)
        || answer.isEmpty())
        return nullptr;
    // Prepares a later Find Next: forward, letter case ignored, starting at the caret. The search
    // over the files does not read this state; it gets the answer as UTF-8 bytes and counts letter
    // case.
    FindState& st = findState();
    st.FindText = answer.toStdU16String();
    st.FindDirection = 1;
    st.LastFindPos = 1;
    st.MatchCase = 0;
    st.FindRestart = true;
    return AddFindResults(tree, answer.toStdString());
}

} // namespace qm

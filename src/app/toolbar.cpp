/*
 * Builds the bar from one table, kButtons, whose row number serves as the index of the action, of
 * its current picture and of the click signal. Separator rows get no action, so button() answers
 * null for them just as for an index out of range. setButtonImage() records the picture it sets,
 * and that record, compared with the table's picture, is what makes a button active or inactive.
 */
#include "app/toolbar.h"

#include "ui/images.h"

#include <QAction>

namespace qm {
namespace {

struct ButtonDef {
    // Becomes the action's object name. An empty key, as in row 15, gives tbSort instead; a null
    // one occurs only in separator rows, which are skipped before the key is read.
    const char* key;
    const char* tip;
    int image;   // 0: separator
    bool check;
};

// Row 0 is a filler that makes rows match positions. Inserting a row shifts the index that
// buttonClicked reports for those after it.
const ButtonDef kButtons[BookToolBar::kButtonCount + 1] = {
    {nullptr, nullptr, 0, false},
    {nullptr, nullptr, 0, false},                           // 1
    {"tbNew", "New Task", 1, false},                        // 2
    {"tbOpen", "Open Task", 2, false},                      // 3
    {"tbSave", "Save Task", 3, false},                      // 4
    {nullptr, nullptr, 0, false},                           // 5
    {nullptr, nullptr, 0, false},                           // 6
    {nullptr, nullptr, 0, false},                           // 7
    {"tbAddFile", "Improt File", 5, false},                 // 8
    {"tbAddPoint", "Add Task", 6, false},                   // 9
    {"tbDeletePoint", "Edit Task", 15, false},              // 10
    {"tbMatch", "Run Task", 8, false},                      // 11
    {"tbDeleteFile", "Delete Task Or File", 9, false},      // 12
    {nullptr, nullptr, 0, false},                           // 13
    {"tbSetCap", "Select To Filename", 26, false},          // 14
    {"", "Sort File", 25, false},                           // 15
    {"tbExec", "Open It", 12, false},                       // 16
    {"tbSon", "Strict Drag", 13, true},                     // 17
    {"tbHtml", "Show Html", 14, true},                      // 18
};

} // namespace

BookToolBar::BookToolBar(QWidget* parent) : QToolBar(parent)
{
    setObjectName(QStringLiteral("tbMain"));
    setWindowTitle(QStringLiteral("Tool bar"));
    setMovable(false);
    setFloatable(false);
    setIconSize(QSize(24, 24));
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setContextMenuPolicy(Qt::PreventContextMenu);

    // A separator is only noted and then added in front of the next button, so one at the table's
    // end would draw nothing.
    bool separatorPending = false;
    for (int i = 1; i <= kButtonCount; ++i) {
        const ButtonDef& def = kButtons[i];
        if (def.image == 0) {
            // Runs of separators (5 to 7) are drawn as one gap; none before the first button.
            separatorPending = !actions().isEmpty();
            continue;
        }
        if (separatorPending)
            addSeparator();
        separatorPending = false;
        QAction* a = addAction(QString::fromLatin1(def.tip));
        const QString name = *def.key ? QString::fromLatin1(def.key) : QStringLiteral("tbSort");
        a->setObjectName(name);
        a->setToolTip(QString::fromLatin1(def.tip));
        a->setCheckable(def.check);
        // Must be stored before setButtonImage(), which finds the action through button(i) and
        // returns without setting an icon when it is null.
        m_buttons[i] = a;
        setButtonImage(i, def.image);
        connect(a, &QAction::triggered, this, [this, i] { emit buttonClicked(i); });
    }
}

QAction* BookToolBar::button(int index) const
{
    return index >= 1 && index <= kButtonCount ? m_buttons[index] : nullptr;
}

int BookToolBar::listedImage(int index)
{
    return index >= 1 && index <= kButtonCount ? kButtons[index].image : 0;
}

void BookToolBar::setButtonImage(int index, int image)
{
    QAction* a = button(index);
    if (a == nullptr)
        return;
    m_images[index] = image;
    a->setIcon(toolbarImage(image));
}

void BookToolBar::insertAfter(int index, QAction* action)
{
    const QList<QAction*> all = actions();
    // A separator position or a bad index gives -1, and the action then goes to the end, as it
    // does after the last button. After button 12 it lands before the gap. Of two actions inserted
    // after the same button, the later one stands nearer to it.
    const qsizetype at = all.indexOf(button(index));
    insertAction(at >= 0 && at + 1 < all.size() ? all[at + 1] : nullptr, action);
}

int BookToolBar::buttonImage(int index) const
{
    return button(index) ? m_images[index] : 0;
}

} // namespace qm

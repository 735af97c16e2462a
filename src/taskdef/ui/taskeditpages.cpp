/*
 * Builds the controls of the five editor pages, one QWidget subclass per page. Each constructor
 * makes its controls through the small factory functions, which also give them object names, and
 * then places them in layouts; where creation order differs from screen order it ends by chaining
 * the Tab order. The controls are children within the page, so Qt deletes them with it, and the
 * members and arrays are plain pointers to them. No signal is connected here and almost no state
 * is set beyond a few opening values, so the pages hold widgets and leave behaviour to the dialog.
 */
#include "taskdef/ui/taskeditpages.h"

#include "base/encoding.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qm {
namespace {

// Member of a numbered control group, named the way the group's members are known: "Text_cal(7)".
QString groupName(const char* group, int index)
{
    // The name goes in first, then the number: "Text_cal" and 7 fill %1 and %2 to give
    // "Text_cal(7)". The index is the array index as it stands, counted from 0.
    return QStringLiteral("%1(%2)").arg(QLatin1String(group)).arg(index);
}

// Captions are shown exactly as written, runs of spaces included.
QLabel* makeLabel(const QString& text, QWidget* parent, const QString& objectName = {})
{
    auto* label = new QLabel(text, parent);
    // Qt's default is to guess the format; text taken for rich text would have its runs of spaces
    // collapsed and its markup interpreted. An empty object name leaves the label unnamed, which
    // suits captions nobody looks up.
    label->setTextFormat(Qt::PlainText);
    if (!objectName.isEmpty())
        label->setObjectName(objectName);
    return label;
}

QLabel* makeNote(const QString& text, QWidget* parent, bool wrap = true)
{
    QLabel* note = makeLabel(text, parent);
    note->setWordWrap(wrap);
    // A palette role rather than a fixed colour, so notes stay dimmer than captions when the
    // palette changes.
    note->setForegroundRole(QPalette::PlaceholderText);
    return note;
}

QLineEdit* makeLine(const QString& objectName, QWidget* parent)
{
    auto* line = new QLineEdit(parent);
    line->setObjectName(objectName);
    return line;
}

QCheckBox* makeCheck(const QString& objectName, const QString& caption, QWidget* parent)
{
    auto* check = new QCheckBox(caption, parent);
    check->setObjectName(objectName);
    return check;
}

QPushButton* makeButton(const QString& objectName, const QString& caption, QWidget* parent)
{
    // Inside a QDialog a push button is auto-default unless told otherwise, hence the explicit
    // call below for each button made here.
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(objectName);
    // Enter in a box must never press a button of the dialog.
    button->setAutoDefault(false);
    return button;
}

QComboBox* makeList(const QString& objectName, QWidget* parent)
{
    // The list is returned empty; whoever asks for it, or later code, adds the entries.
    auto* list = new QComboBox(parent);
    list->setObjectName(objectName);
    list->setEditable(false);  // a drop-down list: only its entries can be chosen
    return list;
}

QFrame* makeRule(QWidget* parent)
{
    auto* rule = new QFrame(parent);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    return rule;
}

// Tab walks the controls in the order they are laid out, not in the order they were made.
void chainFocus(std::initializer_list<QWidget*> widgets)
{
    // The first widget is only remembered and each later one is linked to its predecessor, so n
    // widgets give n-1 links. Qt links only widgets of the same window, so the constructors call
    // this once all controls exist under the page.
    QWidget* previous = nullptr;
    for (QWidget* w : widgets) {
        if (previous)
            QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

} // namespace

EditRangePage::EditRangePage(QWidget* parent)
    : QWidget(parent)
{
    // Radio buttons exclude each other only among siblings. Both options therefore stay direct
    // children of the page; moving one into the group box would let both be checked.
    Option1[0] = new QRadioButton(QStringLiteral("all range"), this);
    Option1[1] = new QRadioButton(QStringLiteral("select by row and column"), this);
    for (int i = 0; i < 2; ++i)
        Option1[i]->setObjectName(groupName("Option1", i));
    Option1[0]->setChecked(true);

    // Despite the name, these are plain labels that head the two boxes, not check boxes.
    check1[0] = makeLabel(QStringLiteral("row"), this, groupName("check1", 0));
    check1[1] = makeLabel(QStringLiteral("column"), this, groupName("check1", 1));
    Text_row = makeLine(QStringLiteral("Text_row"), this);
    Text_column = makeLine(QStringLiteral("Text_column"), this);
    Check2 = makeCheck(QStringLiteral("Check2"), QStringLiteral("take the operating ranges out  "), this);

    auto* ranges = new QGroupBox(this);
    auto* rangeLayout = new QVBoxLayout(ranges);
    // These controls were created with the page as parent. Adding them to the layout installed on
    // `ranges` makes them children of the group box, so disabling or hiding the group takes them
    // along.
    rangeLayout->addWidget(check1[0]);
    rangeLayout->addWidget(Text_row);
    rangeLayout->addWidget(makeNote(
        QStringLiteral("(example:   1-1,100-200,1000-10000)    blank stand for all row"), ranges));
    rangeLayout->addSpacing(8);
    rangeLayout->addWidget(check1[1]);
    rangeLayout->addWidget(Text_column);
    rangeLayout->addWidget(makeNote(
        QStringLiteral("(example:   1-1,100-200,1000-10000)    blank stand for all column"), ranges));
    rangeLayout->addSpacing(8);
    rangeLayout->addWidget(Check2);
    auto* note = makeNote(QStringLiteral("If you choose this option,the operate ranges will be "
                                         "taked out and then go on"),
                          ranges);
    // Indents the explanation so that it reads as belonging to Check2 above it.
    note->setContentsMargins(24, 0, 0, 0);
    rangeLayout->addWidget(note);

    // The boxes belong to the second option, so they sit indented below it.
    auto* indented = new QHBoxLayout;
    indented->addSpacing(24);
    indented->addWidget(ranges);

    // Entries follow the order of EncodingNames(), so an index in the list is also a position in
    // those names. Adding the first entry to an empty list selects it, which makes it the opening
    // choice.
    Combox_encoding = makeList(QStringLiteral("Combox_encoding"), this);
    for (const std::string& name : EncodingNames())
        Combox_encoding->addItem(QString::fromStdString(name));
    auto* encoding = new QHBoxLayout;
    encoding->addWidget(makeLabel(QStringLiteral("encoding of the files:"), this, QStringLiteral("Label_encoding")));
    encoding->addWidget(Combox_encoding);
    encoding->addStretch();

    auto* page = new QVBoxLayout(this);
    page->addWidget(Option1[0]);
    page->addWidget(Option1[1]);
    page->addLayout(indented);
    page->addSpacing(8);
    page->addLayout(encoding);
    page->addStretch();
}

CalculatePage::CalculatePage(QWidget* parent)
    : QWidget(parent)
{
    Check3 = makeCheck(QStringLiteral("Check3"), kPageCheckCaption, this);
    // One array serves three purposes: 0 is the decimal number, 1 to 6 are the operands of the
    // operators, and 7 holds the calculate steps.
    for (int i = 0; i < 8; ++i)
        Text_cal[i] = makeLine(groupName("Text_cal", i), this);
    // Starts at 1 on purpose: this constructor fills entries 1 to 3 only, so loops over the lists
    // must start there too.
    for (int i = 1; i < 4; ++i)
        Combox_cal[i] = makeList(groupName("Combox_cal", i), this);

    // The multiplication sign is not ASCII and takes two bytes in UTF-8, so the captions are read
    // with fromUtf8; the hints are ASCII and can go through fromLatin1. Both arrays share the
    // index k of Command_cal.
    static const char* const captions[] = {"+", "-", "×", "/", "^", "%"};
    static const char* const hints[] = {"addition", "subtration", "multiplication",
                                        "division", "power",    "remainder"};
    for (int k = 0; k < 6; ++k) {
        Command_cal[k] = makeButton(groupName("Command_cal", k), QString::fromUtf8(captions[k]), this);
        Command_cal[k]->setToolTip(QString::fromLatin1(hints[k]));
        Command_cal[k]->setFixedWidth(40);
    }

    auto* shape = new QGridLayout;
    shape->addWidget(makeLabel(QStringLiteral("decimal     number:"), this), 0, 0);
    shape->addWidget(Text_cal[0], 0, 1);
    shape->addWidget(makeLabel(QStringLiteral("alignment   in    file:"), this), 0, 3);
    shape->addWidget(Combox_cal[1], 0, 4);
    shape->addWidget(makeLabel(QStringLiteral("non-numeric  Alert:"), this), 1, 0);
    shape->addWidget(Combox_cal[2], 1, 1);
    shape->addWidget(makeLabel(QStringLiteral("cross-border Alert:"), this), 1, 3);
    shape->addWidget(Combox_cal[3], 1, 4);
    shape->setColumnMinimumWidth(2, 24);
    shape->setColumnStretch(1, 1);
    shape->setColumnStretch(4, 1);

    // Three rows of two operators, each followed by its operand box.
    auto* operators = new QGridLayout;
    for (int k = 0; k < 6; ++k) {
        const int row = k / 2;
        // Each operator takes two columns, and column 2 is the gap between the halves, so the
        // right half starts at 3. For k = 3, "/" lands in row 1, column 3, and its operand
        // Text_cal[4] in column 4: operand indexes run one ahead of the operators.
        const int col = (k % 2) * 3;
        operators->addWidget(Command_cal[k], row, col);
        operators->addWidget(Text_cal[k + 1], row, col + 1);
    }
    operators->setColumnMinimumWidth(2, 24);
    operators->setColumnStretch(1, 1);
    operators->setColumnStretch(4, 1);

    auto* page = new QVBoxLayout(this);
    page->addWidget(Check3);
    page->addWidget(makeRule(this));
    page->addLayout(shape);
    page->addSpacing(12);
    page->addLayout(operators);
    page->addSpacing(12);
    page->addWidget(makeLabel(QStringLiteral("calculate steps:"), this));
    page->addWidget(Text_cal[7]);
    page->addStretch();

    // Left alone, Tab would visit all the text boxes first, then the lists, then the buttons,
    // since they were created in those groups. A control added to this page needs its place in
    // this list.
    chainFocus({Check3, Text_cal[0], Combox_cal[1], Combox_cal[2], Combox_cal[3], Command_cal[0], Text_cal[1],
                Command_cal[1], Text_cal[2], Command_cal[2], Text_cal[3], Command_cal[3], Text_cal[4],
                Command_cal[4], Text_cal[5], Command_cal[5], Text_cal[6], Text_cal[7]});
}

FindReplacePage::FindReplacePage(QWidget* parent)
    : QWidget(parent)
{
    Check4 = makeCheck(QStringLiteral("Check4"), kPageCheckCaption, this);
    // Holds the same six pointers as Text1 to Text6, so that the layout loop below can compute its
    // boxes from an index.
    std::array<QLineEdit*, 6> lines{};
    for (int i = 0; i < 6; ++i)
        lines[i] = makeLine(QStringLiteral("Text%1").arg(i + 1), this);
    Text1 = lines[0];
    Text2 = lines[1];
    Text3 = lines[2];
    Text4 = lines[3];
    Text5 = lines[4];
    Text6 = lines[5];
    Text7 = new QPlainTextEdit(this);
    Text7->setObjectName(QStringLiteral("Text7"));
    Text8 = new QPlainTextEdit(this);
    Text8->setObjectName(QStringLiteral("Text8"));
    for (QPlainTextEdit* box : {Text7, Text8}) {
        // Tab leaves the box instead of typing a tab character, as in the single-line boxes; a tab
        // can still be pasted.
        box->setTabChangesFocus(true);
        // Without wrapping, each line on screen is one real line of the text.
        box->setLineWrapMode(QPlainTextEdit::NoWrap);
    }

    auto* pairs = new QGridLayout;
    for (int pair = 0; pair < 3; ++pair) {
        pairs->addWidget(makeLabel(QStringLiteral("text  to  find:"), this), pair, 0);
        // Even indexes hold the text to find, odd ones its replacement: pair 1 uses lines[2] and
        // lines[3], that is Text3 and Text4.
        pairs->addWidget(lines[2 * pair], pair, 1);
        pairs->addWidget(makeLabel(QStringLiteral("raplace with:"), this), pair, 3);
        pairs->addWidget(lines[2 * pair + 1], pair, 4);
    }
    pairs->addWidget(makeLabel(QStringLiteral("text  to  find:"), this), 3, 0, 1, 2);
    pairs->addWidget(makeLabel(QStringLiteral("raplace with:"), this), 3, 3, 1, 2);
    pairs->addWidget(Text7, 4, 0, 1, 2);
    pairs->addWidget(Text8, 4, 3, 1, 2);
    pairs->setColumnMinimumWidth(2, 24);
    pairs->setColumnStretch(1, 1);
    pairs->setColumnStretch(4, 1);
    // Works together with the stretch given to `pairs` in the page layout: spare height goes to
    // the page's grid, and within it to the row of the two multi-line boxes.
    pairs->setRowStretch(4, 1);

    auto* heading = makeLabel(QStringLiteral("Following Replacement Can Work At The Same Time!"), this);
    // font() gives the label's current font; the copy is altered and set back, so family and size
    // stay as they were.
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);

    auto* page = new QVBoxLayout(this);
    page->addWidget(Check4);
    page->addWidget(makeRule(this));
    page->addWidget(heading);
    page->addLayout(pairs, 1);
}

InsertFilterPage::InsertFilterPage(QWidget* parent)
    : QWidget(parent)
{
    Check5 = makeCheck(QStringLiteral("Check5"), kPageCheckCaption, this);
    static const char* const actions[] = {"insert date and time:",    "insert string:",
                                          "insert text file:",        "filter and replace with:",
                                          "filter and delete",        "filter and output"};
    for (int i = 0; i < 6; ++i)
        Check_id[i] = makeCheck(groupName("Check_id", i), QString::fromLatin1(actions[i]), this);
    // A single list, yet named as a group member, "Combox_id(0)".
    Combox_id = makeList(groupName("Combox_id", 0), this);
    for (int i = 0; i < 5; ++i)
        Text_id[i] = makeLine(groupName("Text_id", i), this);
    Command_id = makeButton(QStringLiteral("Command_id"), QStringLiteral("open"), this);
    Label_id = makeLabel(QStringLiteral("    regular expression:"), this, QStringLiteral("Label_id"));
    ListView_id = new QTreeWidget(this);
    ListView_id->setObjectName(QStringLiteral("ListView_id"));

    auto* grid = new QGridLayout;
    grid->addWidget(Check_id[0], 0, 0);
    grid->addWidget(Combox_id, 0, 1, 1, 2);
    grid->addWidget(Check_id[1], 1, 0);
    grid->addWidget(Text_id[0], 1, 1, 1, 2);
    grid->addWidget(Check_id[2], 2, 0);
    // This box spans one column where its neighbours span two, leaving column 2 for the open
    // button. Box and check numbers differ here: Check_id[2] goes with Text_id[1].
    grid->addWidget(Text_id[1], 2, 1);
    grid->addWidget(Command_id, 2, 2);
    grid->addWidget(Check_id[3], 3, 0);
    grid->addWidget(Text_id[2], 3, 1, 1, 2);
    grid->addWidget(Check_id[4], 4, 0);
    grid->addWidget(Check_id[5], 5, 0);
    grid->addWidget(Label_id, 6, 0);
    grid->addWidget(Text_id[3], 6, 1, 1, 2);
    // Second box under the regular expression label; it has no caption of its own.
    grid->addWidget(Text_id[4], 7, 1, 1, 2);
    grid->setColumnStretch(1, 1);

    auto* page = new QVBoxLayout(this);
    page->addWidget(Check5);
    page->addWidget(makeRule(this));
    page->addLayout(grid);
    // The list takes all spare height, so this page needs no closing stretch.
    page->addWidget(ListView_id, 1);

    chainFocus({Check5, Check_id[0], Combox_id, Check_id[1], Text_id[0], Check_id[2], Text_id[1], Command_id,
                Check_id[3], Text_id[2], Check_id[4], Check_id[5], Text_id[3], Text_id[4], ListView_id});
}

DivideMergePage::DivideMergePage(QWidget* parent)
    : QWidget(parent)
{
    Check6 = makeCheck(QStringLiteral("Check6"), kPageCheckCaption, this);
    // Only the first two actions have a box with the same index. The range actions show a note
    // instead, merge has neither, and Text_dm[2] to Text_dm[4] belong to the file naming below.
    static const char* const actions[] = {"divide by row:", "divide by column:", "divide by range-row:",
                                          "divide by range-column:", "merge:"};
    for (int i = 0; i < 5; ++i)
        Check_dm[i] = makeCheck(groupName("Check_dm", i), QString::fromLatin1(actions[i]), this);
    for (int i = 0; i < 5; ++i)
        Text_dm[i] = makeLine(groupName("Text_dm", i), this);
    // Opening values for the naming boxes. They are kept as text, so the leading zeros of "00001"
    // survive.
    Text_dm[2]->setText(QStringLiteral("divided file(*).txt"));
    Text_dm[3]->setText(QStringLiteral("00001"));
    Text_dm[4]->setText(QStringLiteral("99999"));

    auto* actionsGrid = new QGridLayout;
    actionsGrid->addWidget(Check_dm[0], 0, 0);
    actionsGrid->addWidget(Text_dm[0], 0, 1);
    actionsGrid->addWidget(Check_dm[1], 1, 0);
    actionsGrid->addWidget(Text_dm[1], 1, 1);
    actionsGrid->addWidget(Check_dm[2], 2, 0);
    actionsGrid->addWidget(makeNote(QStringLiteral("select by row and column only"), this, false), 2, 1);
    actionsGrid->addWidget(Check_dm[3], 3, 0);
    actionsGrid->addWidget(makeNote(QStringLiteral("select by row and column only"), this, false), 3, 1);
    actionsGrid->addWidget(Check_dm[4], 4, 0);
    // Column 2 is empty and absorbs the spare width, which keeps the fixed-width boxes next to
    // their check boxes.
    actionsGrid->setColumnStretch(2, 1);
    Text_dm[0]->setFixedWidth(200);
    Text_dm[1]->setFixedWidth(200);

    auto* naming = new QGridLayout;
    naming->addWidget(makeLabel(QStringLiteral("divide filename template:"), this), 0, 0);
    naming->addWidget(Text_dm[2], 0, 1, 1, 3);
    naming->addWidget(makeLabel(QStringLiteral("range of (*):"), this), 1, 0);
    naming->addWidget(Text_dm[3], 1, 1);
    naming->addWidget(makeLabel(QStringLiteral("-"), this), 1, 2);
    naming->addWidget(Text_dm[4], 1, 3);
    naming->setColumnStretch(1, 1);
    naming->setColumnStretch(3, 1);

    auto* page = new QVBoxLayout(this);
    page->addWidget(Check6);
    page->addWidget(makeRule(this));
    page->addLayout(actionsGrid);
    page->addSpacing(12);
    page->addLayout(naming);
    page->addStretch();

    // The boxes were created after all the check boxes; this puts each one directly behind the
    // action it belongs to.
    chainFocus({Check6, Check_dm[0], Text_dm[0], Check_dm[1], Text_dm[1], Check_dm[2], Check_dm[3], Check_dm[4],
                Text_dm[2], Text_dm[3], Text_dm[4]});
}

} // namespace qm

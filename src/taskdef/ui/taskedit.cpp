#include "taskdef/ui/taskedit.h"

#include "base/encoding.h"
#include "base/filetypes.h"
#include "ui/dialogs.h"
#include "taskdef/calcstep.h"
#include "taskdef/rangetext.h"
#include "taskdef/ui/keyfilter.h"
#include "taskdef/ui/taskeditpages.h"
#include "taskdef/ui/templatelists.h"

#include <algorithm>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QKeyEvent>
#include <QGuiApplication>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextDocument>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qm {
namespace {

constexpr int kFilterDelete = 4;
constexpr int kFilterOutput = 5;
constexpr int kMerge = 4;

const QString kMergeWarning = QStringLiteral(
    "You didn't choose take the operating ranges out,the result will be the same as allrange");
const QString kChooseAction = QStringLiteral("What do you want to do?Please press the check button!");

// The insert-file chooser's filters: the known file types by group, then every file.
QString insertFileFilter()
{
    const auto patterns = [](FileGroup group) { return QString::fromStdString(FileGroupPatterns(group)); };
    return QStringLiteral("Text File (*.TXT;*.htm;*.html) (%1);;Archive(*.ZIP;*.EXE;*.CHM) (%2);;"
                          "multimedia(*.MP3;*.MID;*.JPG;*.GIF;*.BMP) (%3);;All Files(*.*) (*)")
        .arg(patterns(FileGroup::Text), patterns(FileGroup::Archive), patterns(FileGroup::Multimedia));
}

std::string bytes(const QString& text)
{
    return text.toStdString();
}

// The text of a multi-line box exactly as typed. QPlainTextEdit::toPlainText() would also turn
// non-breaking spaces into plain ones, and a text to find has to stay as the user wrote it.
std::string exactText(const QPlainTextEdit* box)
{
    QString text = box->document()->toRawText();
    for (QChar& c : text)
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            c = u'\n';
    return text.toStdString();
}

std::string flag(bool on)
{
    return on ? "1" : "0";
}

template <std::size_t N>
int weightedCode(const std::array<QCheckBox*, N>& boxes)
{
    int code = 0;
    for (std::size_t i = 0; i < N; ++i)
        if (boxes[i]->isChecked())
            code += static_cast<int>(i) + 1;
    return code;
}

template <std::size_t N>
bool anyChecked(const std::array<QCheckBox*, N>& boxes)
{
    for (QCheckBox* box : boxes)
        if (box->isChecked())
            return true;
    return false;
}

} // namespace

TaskEdit::TaskEdit(TaskEditWindow window, QWidget* parent, const QDateTime& loadedAt)
    : QDialog(parent)
    , m_window(std::move(window))
{
    setObjectName(QStringLiteral("taskedit"));
    setWindowTitle(QStringLiteral("TaskEdit"));
    setModal(true);
    buildLayout();
    connectRules();
    runOpeningStep(loadedAt);
}

TaskEdit::~TaskEdit() = default;

void TaskEdit::buildLayout()
{
    m_range = new EditRangePage;
    m_calculate = new CalculatePage;
    m_find = new FindReplacePage;
    m_insert = new InsertFilterPage;
    m_divide = new DivideMergePage;

    m_tabs = new QTabWidget;
    m_tabs->setObjectName(QStringLiteral("SSTab1"));
    // Each page scrolls when the dialog is smaller than the page (a small screen, a large
    // scale), so the buttons below always stay on the screen.
    auto scrolled = [](QWidget* page) {
        auto* area = new QScrollArea;
        area->setObjectName(page->objectName() + QStringLiteral("Scroll"));
        area->setWidget(page);
        area->setWidgetResizable(true);
        area->setFrameShape(QFrame::NoFrame);
        area->setFocusPolicy(Qt::NoFocus);
        return area;
    };
    m_tabs->addTab(scrolled(m_range), QStringLiteral("Edit Range "));
    m_tabs->addTab(scrolled(m_calculate), QStringLiteral("Calculate"));
    m_tabs->addTab(scrolled(m_find), QStringLiteral("Find and Replace "));
    m_tabs->addTab(scrolled(m_insert), QStringLiteral("Insert Or Filter"));
    m_tabs->addTab(scrolled(m_divide), QStringLiteral("Divide Or Merge"));

    // The template library, once opened, covers the tabs; the buttons below stay visible.
    m_templates = new TemplateLibraryPanel;
    m_area = new QStackedWidget;
    m_area->addWidget(m_tabs);
    m_area->addWidget(m_templates);

    // The tabs come first, so they are where the focus starts and Tab goes from the pages on
    // to the buttons below.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_area, 1);

    m_lujing = new QLineEdit(this);
    m_lujing->setObjectName(QStringLiteral("lujing"));
    m_lujing->hide();

    auto button = [this](const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromLatin1(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    m_saveAsTemplate = button("apply", "Save asTemplate");
    m_openTemplate = button("Opent", "OpenTemplate");
    m_ok = button("ok", "ok");
    m_cancel = button("cancel", "cancel");
    // The style fits a button tightly round its caption; the row reads better with some air.
    for (QPushButton* b : {m_saveAsTemplate, m_openTemplate, m_ok, m_cancel})
        b->setMinimumWidth(std::max(88, b->sizeHint().width() + 16));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_saveAsTemplate);
    buttons->addWidget(m_openTemplate);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);

    // Says which saved values could not be shown (hidden while there are none).
    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("loadNote"));
    m_note->setWordWrap(true);
    m_note->setTextFormat(Qt::PlainText);
    m_note->hide();
    layout->addWidget(m_note);

    layout->addLayout(buttons);

    // The size the pages were laid out for, but never more than the screen has room for.
    QSize size(720, 540);
    const QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (screen != nullptr)
        size = size.boundedTo(screen->availableGeometry().size() - QSize(16, 48));
    resize(size);
}

void TaskEdit::connectRules()
{
    // Every check box and option button that the availability rules read.
    QList<QAbstractButton*> ruleInputs = {m_range->Option1[0], m_range->Option1[1], m_range->Check2,
                                          m_calculate->Check3, m_find->Check4, m_insert->Check5,
                                          m_divide->Check6};
    for (QCheckBox* action : m_insert->Check_id)
        ruleInputs << action;
    for (QCheckBox* action : m_divide->Check_dm)
        ruleInputs << action;
    for (QAbstractButton* input : ruleInputs)
        connect(input, &QAbstractButton::toggled, this, &TaskEdit::updateAvailability);

    // What a click does beside the rules; `toggled` has come first, so a message shown here
    // already sees the new availability.
    for (QCheckBox* action : m_insert->Check_id)
        connect(action, &QCheckBox::clicked, this, &TaskEdit::clickInsertAction);
    for (int k = 0; k < kDivideActionCount; ++k)
        connect(m_divide->Check_dm[k], &QCheckBox::clicked, this, [this, k] { clickDivideAction(k); });
    for (int k = 0; k < 6; ++k)
        connect(m_calculate->Command_cal[k], &QPushButton::clicked, this, [this, k] { clickOperator(k); });

    connect(m_insert->Command_id, &QPushButton::clicked, this, &TaskEdit::chooseInsertFile);
    connect(m_insert->ListView_id, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { m_insert->Text_id[3]->setText(item->text(2)); });

    connect(m_openTemplate, &QPushButton::clicked, this, &TaskEdit::openTemplates);
    // "Save asTemplate" has no effect: no templates are stored.
    connect(m_ok, &QPushButton::clicked, this, &TaskEdit::ok);
    connect(m_cancel, &QPushButton::clicked, this, &TaskEdit::cancel);

    // Typing.
    m_range->Text_row->installEventFilter(this);
    m_range->Text_column->installEventFilter(this);
    auto rangeRule = [](RangeBox box) {
        return [box](char32_t c) {
            switch (RangeKeyFilter(box, c)) {
            case KeyVerdict::Accept: return KeyFilter::Action::Pass;
            case KeyVerdict::FocusColumnBox: return KeyFilter::Action::FocusNext;
            case KeyVerdict::Swallow: break;
            }
            return KeyFilter::Action::Swallow;
        };
    };
    KeyFilter::install(m_range->Text_row, rangeRule(RangeBox::Row), m_range->Text_column);
    KeyFilter::install(m_range->Text_column, rangeRule(RangeBox::Column));
    for (int box = 0; box < 8; ++box)
        KeyFilter::install(m_calculate->Text_cal[box], [box](char32_t c) {
            return CalcKeyAccepted(box, c) ? KeyFilter::Action::Pass : KeyFilter::Action::Swallow;
        });
    // Enter in the first six find and replace boxes moves on to the next; nothing is filtered.
    QWidget* const chain[] = {m_find->Text1, m_find->Text2, m_find->Text3, m_find->Text4,
                              m_find->Text5, m_find->Text6, m_find->Text7};
    for (int i = 0; i < 6; ++i)
        KeyFilter::install(chain[i], [](char32_t c) {
            return c == 13 ? KeyFilter::Action::FocusNext : KeyFilter::Action::Pass;
        }, chain[i + 1]);
}

void TaskEdit::runOpeningStep(const QDateTime& loadedAt)
{
    FillFilterTemplateList(m_insert->ListView_id);

    m_calculate->Combox_cal[1]->addItems({QStringLiteral("Left"), QStringLiteral("Right")});
    m_calculate->Combox_cal[1]->setCurrentIndex(0);
    for (int i : {2, 3}) {
        m_calculate->Combox_cal[i]->addItems({QStringLiteral("Yes"), QStringLiteral("No")});
        m_calculate->Combox_cal[i]->setCurrentIndex(1);
    }
    m_calculate->Text_cal[0]->setText(QStringLiteral("0"));

    m_insert->Combox_id->addItems(DateTimeEntries(loadedAt, QLocale::system()));
    m_insert->Combox_id->setCurrentIndex(kDefaultDateTimeEntry);

    updateAvailability();
}

int TaskEdit::exec()
{
    m_outcome = Outcome::Open;
    return QDialog::exec();
}

void TaskEdit::setTarget(const QString& lujing)
{
    m_lujing->setText(lujing);
    m_targetPath = QFile::encodeName(lujing).toStdString();
}

void TaskEdit::setTargetPath(const std::string& lujing)
{
    m_lujing->setText(QFile::decodeName(lujing.c_str()));
    m_targetPath = lujing;
}

QString TaskEdit::target() const
{
    return m_lujing->text();
}

bool TaskEdit::selectByRowAndColumn() const
{
    return m_range->Option1[1]->isChecked();
}

void TaskEdit::updateAvailability()
{
    applyAvailability(TaskEditAvailabilityFor(availabilityState()));
}

TaskEditState TaskEdit::availabilityState() const
{
    TaskEditState s;
    s.selectByRowAndColumn = selectByRowAndColumn();
    s.takeRangesOut = m_range->Check2->isChecked();
    s.calculate = m_calculate->Check3->isChecked();
    s.findReplace = m_find->Check4->isChecked();
    s.insertFilter = m_insert->Check5->isChecked();
    s.divideMerge = m_divide->Check6->isChecked();
    for (int k = 0; k < kInsertActionCount; ++k)
        s.insertActions[k] = m_insert->Check_id[k]->isChecked();
    for (int k = 0; k < kDivideActionCount; ++k)
        s.divideActions[k] = m_divide->Check_dm[k]->isChecked();
    return s;
}

void TaskEdit::applyAvailability(const TaskEditAvailability& a)
{
    const EditRangePage& r = *m_range;
    for (QWidget* w : {static_cast<QWidget*>(r.check1[0]), static_cast<QWidget*>(r.check1[1]),
                       static_cast<QWidget*>(r.Text_row), static_cast<QWidget*>(r.Text_column)})
        w->setEnabled(a.rangeBoxes);
    r.Check2->setEnabled(a.takeRangesOut);

    for (int tab = 0; tab < kTaskEditTabCount; ++tab)
        m_tabs->setTabEnabled(tab, a.tabs[tab]);

    const CalculatePage& c = *m_calculate;
    for (int i = 1; i < 4; ++i)
        c.Combox_cal[i]->setEnabled(a.calculateControls);
    for (QLineEdit* box : c.Text_cal)
        box->setEnabled(a.calculateControls);
    for (QPushButton* button : c.Command_cal)
        button->setEnabled(a.calculateControls);

    const FindReplacePage& f = *m_find;
    for (QWidget* box : {static_cast<QWidget*>(f.Text1), static_cast<QWidget*>(f.Text2),
                         static_cast<QWidget*>(f.Text3), static_cast<QWidget*>(f.Text4),
                         static_cast<QWidget*>(f.Text5), static_cast<QWidget*>(f.Text6),
                         static_cast<QWidget*>(f.Text7), static_cast<QWidget*>(f.Text8)})
        box->setEnabled(a.findControls);

    const InsertFilterPage& i = *m_insert;
    for (int k = 0; k < kInsertActionCount; ++k)
        i.Check_id[k]->setEnabled(a.insertActions[k]);
    for (QWidget* w : {static_cast<QWidget*>(i.Combox_id), static_cast<QWidget*>(i.Command_id),
                       static_cast<QWidget*>(i.ListView_id), static_cast<QWidget*>(i.Label_id)})
        w->setEnabled(a.insertControls);
    for (QLineEdit* box : i.Text_id)
        box->setEnabled(a.insertControls);

    const DivideMergePage& d = *m_divide;
    for (int k = 0; k < kDivideActionCount; ++k) {
        d.Check_dm[k]->setEnabled(a.divideActions[k]);
        d.Text_dm[k]->setEnabled(a.divideBoxes[k]);
    }
}

void TaskEdit::clickInsertAction()
{
    // Deleting or outputting the matches replaces them with nothing.
    if (m_insert->Check_id[kFilterDelete]->isChecked() || m_insert->Check_id[kFilterOutput]->isChecked())
        m_insert->Text_id[2]->clear();
}

void TaskEdit::clickDivideAction(int k)
{
    if (k == kMerge)
        warnMergeWithoutTakeOut();
}

void TaskEdit::warnMergeWithoutTakeOut()
{
    if (!m_range->Check2->isChecked() && selectByRowAndColumn())
        message(kMergeWarning);
}

void TaskEdit::clickOperator(int k)
{
    const QString operand = m_calculate->Text_cal[k + 1]->text();
    QLineEdit* steps = m_calculate->Text_cal[7];
    std::string text = bytes(steps->text());
    if (auto refusal = ComposeCalcStep(k, bytes(operand), text))
        return message(QString::fromStdString(*refusal));
    steps->setText(QString::fromStdString(text));
}

void TaskEdit::chooseInsertFile()
{
    const QString path = dialogs().openFile(this, QStringLiteral("Select File"), QDir::rootPath(),
                                            insertFileFilter());
    if (!path.isEmpty())
        m_insert->Text_id[1]->setText(path);
}

void TaskEdit::openTemplates()
{
    // The tabs are covered from now on: a range box that still holds the focus was tidied and
    // checked when the button was pressed, and is not to be checked again for being hidden.
    if (m_tabs->isAncestorOf(QApplication::focusWidget())) {
        m_restoringFocus = true;
        m_openTemplate->setFocus(Qt::OtherFocusReason);
        m_restoringFocus = false;
    }
    m_templates->addExampleRows();
    m_area->setCurrentWidget(m_templates);
}

bool TaskEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut
        && (watched == m_range->Text_row || watched == m_range->Text_column)) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Only a move to another control of the dialog counts as leaving the box: switching
        // windows (the range message box among them) or opening its context menu does not. The
        // check never stands between the user and cancel; ok checks the ranges itself, and "all
        // range" leaves them unused.
        QWidget* to = QApplication::focusWidget();
        const bool passes = to == m_cancel || to == m_ok || to == m_range->Option1[0];
        if (!m_restoringFocus && !passes && reason != Qt::ActiveWindowFocusReason
            && reason != Qt::PopupFocusReason)
            tidyRangeBox(static_cast<QLineEdit*>(watched));
    }
    return QDialog::eventFilter(watched, event);
}

void TaskEdit::tidyRangeBox(QLineEdit* box)
{
    const RangeBox which = box == m_range->Text_row ? RangeBox::Row : RangeBox::Column;
    const std::string tidied = TidyRangeText(bytes(box->text()));
    box->setText(QString::fromStdString(tidied));
    const std::optional<std::string> error = CheckRangeText(which, tidied);
    if (!error)
        return;
    message(QString::fromStdString(*error));
    returnFocusTo(box);
    // A mouse press on a button took the focus out of the box; the message box took its release,
    // so the button would stay drawn pressed. The click is not to happen: the user mends the text.
    QTimer::singleShot(0, this, [this] {
        for (QAbstractButton* button : findChildren<QAbstractButton*>())
            if (button->isDown())
                button->setDown(false);
    });
}

// The user is to mend the text where it is. A box left by switching to another tab is hidden
// by then, and focus given to it at once would be taken away again by the tab switch, or stay
// in a box nobody can see; so its tab is brought back once the switch is over.
void TaskEdit::returnFocusTo(QLineEdit* box)
{
    auto giveFocus = [this, box] {
        m_restoringFocus = true;
        box->setFocus(Qt::OtherFocusReason);
        m_restoringFocus = false;
    };
    if (box->isVisible())
        return giveFocus();
    QTimer::singleShot(0, box, [this, giveFocus] {
        // The template library covers the tabs for good once it is open.
        if (!isVisible() || m_area->currentWidget() != m_tabs)
            return;
        m_tabs->setCurrentIndex(0);
        giveFocus();
    });
}

TaskSettings TaskEdit::settings() const
{
    TaskSettings s;
    const bool someRange = !m_range->Text_row->text().isEmpty() || !m_range->Text_column->text().isEmpty();
    s.rangeMode = selectByRowAndColumn() && someRange ? "2" : "1";
    s.rowRanges = bytes(m_range->Text_row->text());
    s.columnRanges = bytes(m_range->Text_column->text());
    s.takeRangesOut = flag(m_range->Check2->isChecked());
    const int page = 3 * m_calculate->Check3->isChecked() + 4 * m_find->Check4->isChecked()
        + 5 * m_insert->Check5->isChecked() + 6 * m_divide->Check6->isChecked();
    s.pageCode = std::to_string(page);

    const CalculatePage& c = *m_calculate;
    s.decimalPlaces = bytes(c.Text_cal[0]->text());
    s.alignment = bytes(c.Combox_cal[1]->currentText());
    s.nonNumericAlert = bytes(c.Combox_cal[2]->currentText());
    s.crossBorderAlert = bytes(c.Combox_cal[3]->currentText());
    s.calcSteps = bytes(c.Text_cal[7]->text());

    const FindReplacePage& f = *m_find;
    s.find1 = bytes(f.Text1->text());
    s.replace1 = bytes(f.Text2->text());
    s.find2 = bytes(f.Text3->text());
    s.replace2 = bytes(f.Text4->text());
    s.find3 = bytes(f.Text5->text());
    s.replace3 = bytes(f.Text6->text());
    s.find4 = exactText(f.Text7);
    s.replace4 = exactText(f.Text8);

    const InsertFilterPage& i = *m_insert;
    s.insertFilterCode = std::to_string(weightedCode(i.Check_id));
    s.dateTimeText = bytes(i.Combox_id->currentText());
    s.insertString = bytes(i.Text_id[0]->text());
    s.insertFilePath = bytes(i.Text_id[1]->text());
    s.filterReplacement = bytes(i.Text_id[2]->text());
    s.filterPattern = bytes(i.Text_id[3]->text());
    s.spareText = bytes(i.Text_id[4]->text());

    const DivideMergePage& d = *m_divide;
    s.divideMergeCode = std::to_string(weightedCode(d.Check_dm));
    s.rowsPerFile = bytes(d.Text_dm[0]->text());
    s.columnsPerFile = bytes(d.Text_dm[1]->text());
    s.fileNameTemplate = bytes(d.Text_dm[2]->text());
    s.numberFrom = bytes(d.Text_dm[3]->text());
    s.numberTo = bytes(d.Text_dm[4]->text());

    // UTF-8 is the default, which the plain 31 lines mean.
    const std::string encoding = bytes(m_range->Combox_encoding->currentText());
    s.encoding = encoding == Utf8Encoding().name() ? std::string() : encoding;
    return s;
}

QStringList TaskEdit::showSettings(const TaskSettings& saved)
{
    QStringList notShown;
    auto text = [](const std::string& value) { return QString::fromStdString(value); };
    // A value that is one of `choices` picks that choice; anything else is noted and the
    // default stays.
    auto pick = [&](const std::string& value, std::initializer_list<const char*> choices, const char* what) {
        int i = 0;
        for (const char* c : choices) {
            if (value == c)
                return i;
            ++i;
        }
        notShown << QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(what), text(value));
        return -1;
    };

    EditRangePage& r = *m_range;
    if (const int mode = pick(saved.rangeMode, {"1", "2"}, "range choice"); mode >= 0)
        r.Option1[mode]->setChecked(true);
    r.Text_row->setText(text(saved.rowRanges));
    r.Text_column->setText(text(saved.columnRanges));
    if (const int out = pick(saved.takeRangesOut, {"0", "1"}, "take ranges out"); out >= 0)
        r.Check2->setChecked(out == 1);

    const int page = pick(saved.pageCode, {"3", "4", "5", "6"}, "page code");
    QCheckBox* const pages[] = {m_calculate->Check3, m_find->Check4, m_insert->Check5, m_divide->Check6};
    if (page >= 0)
        pages[page]->setChecked(true);

    CalculatePage& c = *m_calculate;
    c.Text_cal[0]->setText(text(saved.decimalPlaces));
    const std::pair<const std::string*, const char*> lists[] = {
        {&saved.alignment, "alignment"}, {&saved.nonNumericAlert, "non-numeric alert"},
        {&saved.crossBorderAlert, "cross-border alert"}};
    for (int i = 0; i < 3; ++i) {
        QComboBox* box = c.Combox_cal[std::size_t(i) + 1];
        const int at = box->findText(text(*lists[i].first), Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (at >= 0)
            box->setCurrentIndex(at);
        else
            notShown << QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(lists[i].second), text(*lists[i].first));
    }
    c.Text_cal[7]->setText(text(saved.calcSteps));

    FindReplacePage& f = *m_find;
    QLineEdit* const pairs[] = {f.Text1, f.Text2, f.Text3, f.Text4, f.Text5, f.Text6};
    const std::string* const values[] = {&saved.find1, &saved.replace1, &saved.find2,
                                         &saved.replace2, &saved.find3, &saved.replace3};
    for (int i = 0; i < 6; ++i)
        pairs[i]->setText(text(*values[i]));
    f.Text7->setPlainText(text(saved.find4));
    f.Text8->setPlainText(text(saved.replace4));

    InsertFilterPage& in = *m_insert;
    if (const int code = pick(saved.insertFilterCode, {"0", "1", "2", "3", "4", "5", "6"}, "insert or filter action");
        code > 0)
        in.Check_id[std::size_t(code) - 1]->setChecked(true);
    // The date was rendered when the task was saved; it is offered beside today's forms.
    const QString date = text(saved.dateTimeText);
    int at = in.Combox_id->findText(date, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (at < 0) {
        in.Combox_id->addItem(date);
        at = in.Combox_id->count() - 1;
    }
    in.Combox_id->setCurrentIndex(at);
    const std::string* const insertTexts[] = {&saved.insertString, &saved.insertFilePath, &saved.filterReplacement,
                                              &saved.filterPattern, &saved.spareText};
    for (int i = 0; i < 5; ++i)
        in.Text_id[std::size_t(i)]->setText(text(*insertTexts[i]));

    DivideMergePage& d = *m_divide;
    if (const int code = pick(saved.divideMergeCode, {"0", "1", "2", "3", "4", "5"}, "divide or merge action");
        code > 0)
        d.Check_dm[std::size_t(code) - 1]->setChecked(true);
    const std::string* const divideTexts[] = {&saved.rowsPerFile, &saved.columnsPerFile, &saved.fileNameTemplate,
                                              &saved.numberFrom, &saved.numberTo};
    for (int i = 0; i < 5; ++i)
        d.Text_dm[std::size_t(i)]->setText(text(*divideTexts[i]));

    // The encoding by its name as the list shows it; one it does not know is not shown.
    QComboBox* encoding = m_range->Combox_encoding;
    encoding->setCurrentIndex(0);
    if (const TextEncoding* e = FindEncoding(saved.encoding))
        encoding->setCurrentIndex(std::max(0, encoding->findText(QString::fromStdString(e->name()))));
    else
        notShown << QStringLiteral("encoding \"%1\"").arg(text(saved.encoding));
    updateAvailability();

    if (!notShown.isEmpty()) {
        m_note->setText(QStringLiteral("The saved settings hold values this editor cannot show; it shows its "
                                       "defaults for them instead: %1.")
                            .arg(notShown.join(QStringLiteral(", "))));
        m_note->show();
    }
    return notShown;
}

bool TaskEdit::checkRanges()
{
    if (!selectByRowAndColumn())
        return true;
    for (QLineEdit* box : {m_range->Text_row, m_range->Text_column}) {
        const RangeBox which = box == m_range->Text_row ? RangeBox::Row : RangeBox::Column;
        if (const std::optional<std::string> error = CheckRangeText(which, bytes(box->text()))) {
            message(QString::fromStdString(*error));
            returnFocusTo(box);
            return false;
        }
    }
    return true;
}

void TaskEdit::ok()
{
    const bool calculate = m_calculate->Check3->isChecked();
    const bool find = m_find->Check4->isChecked();
    const bool insert = m_insert->Check5->isChecked();
    const bool divide = m_divide->Check6->isChecked();

    if (!calculate && !find && !insert && !divide)
        return message(QStringLiteral("You didn't edit task page"));
    if (calculate && m_calculate->Text_cal[7]->text().isEmpty())
        return message(QStringLiteral("Calculate steps was empty"));
    if (find && m_find->Text1->text().isEmpty() && m_find->Text3->text().isEmpty()
        && m_find->Text5->text().isEmpty() && m_find->Text7->toPlainText().isEmpty())
        return message(QStringLiteral("What string do you want to find"));
    if (insert && !anyChecked(m_insert->Check_id))
        return message(kChooseAction);
    if (divide && !anyChecked(m_divide->Check_dm))
        return message(kChooseAction);
    if (m_divide->Check_dm[kMerge]->isChecked())
        warnMergeWithoutTakeOut();

    // A range is stored in its tidied form even when its box never lost the focus (text put
    // there while the window was not active, or a click on ok straight from the box); a box that
    // was left is tidied already. A range that would be refused on leaving its box is refused here.
    for (QLineEdit* box : {m_range->Text_row, m_range->Text_column}) {
        const QString tidied = QString::fromStdString(TidyRangeText(bytes(box->text())));
        if (tidied != box->text())
            box->setText(tidied);
    }
    if (!checkRanges())
        return;

    // The path as bytes, exactly as Edit Task gave it: a task text that is not valid UTF-8 would
    // not survive a round trip through QString, and OK would write another task's file.
    std::string error;
    if (!WriteTaskSettings(m_targetPath + ".ttp", settings(), error)) {
        // Nothing was saved: say so and leave everything as it is, so the user can retry.
        return message(QStringLiteral("The task settings could not be saved:\n%1")
                           .arg(QString::fromStdString(error)));
    }

    m_outcome = Outcome::Saved;
    done(QDialog::Accepted);
    if (m_window.settingsSaved)
        m_window.settingsSaved();
}

void TaskEdit::cancel()
{
    m_outcome = Outcome::Cancelled;
    done(QDialog::Rejected);
}

void TaskEdit::reject()
{
    cancel();
}

void TaskEdit::keyPressEvent(QKeyEvent* event)
{
    // Enter presses the focused button, as Space does (and as everywhere on the desktop). The
    // buttons are no default buttons, so Enter in a text box presses none of them.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        auto* button = qobject_cast<QPushButton*>(focusWidget());
        if (button != nullptr && button->isEnabled() && isAncestorOf(button)) {
            button->click();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

void TaskEdit::closeEvent(QCloseEvent* event)
{
    // The close box discards the dialog without writing and without touching the window.
    m_outcome = Outcome::Discarded;
    done(QDialog::Rejected);
    event->accept();
}

void TaskEdit::message(const QString& text)
{
    dialogs().message(this, text);
}

// --- the editor's life across Edit Task commands ---------------------------------------

TaskEdit* LoadedTaskEdit(QWidget* window)
{
    return window ? window->findChild<TaskEdit*>(QStringLiteral("taskedit"), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

TaskEdit* BringUpTaskEdit(QWidget* window, const TaskEditWindow& hooks)
{
    if (TaskEdit* loaded = LoadedTaskEdit(window))
        return loaded;
    return new TaskEdit(hooks, window);
}

TaskEdit::Outcome ShowTaskEdit(TaskEdit* editor, const QString& lujing)
{
    return ShowTaskEdit(editor, QFile::encodeName(lujing).toStdString());
}

TaskEdit::Outcome ShowTaskEdit(TaskEdit* editor, const std::string& lujing)
{
    editor->setTargetPath(lujing);
    editor->exec();
    const TaskEdit::Outcome outcome = editor->outcome();
    if (editor->unloadRequested())
        delete editor;
    return outcome;
}

} // namespace qm

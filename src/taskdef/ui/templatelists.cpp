/*
 * Builds the ready-made texts and lists of the task editor in memory, reading no file or setting.
 * The date and time entries come from one moment and one locale: the separators are picked out of
 * the locale's short formats first, then reused in the forms built by hand. The filter template
 * rows are made as plain values and turned into tree items in a separate step. The panel wires its
 * buttons to the two lists it creates, and rows pass from the library list to the selected one as
 * copies.
 */
#include "taskdef/ui/templatelists.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qm {

QString WeekdayText(int n)
{
    static const char* const names[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                        "Thursday", "Friday", "Saturday"};
    // The table starts at 0 and the day numbers at 1, so both ends are checked before n - 1 is
    // used as an index.
    if (n < 1 || n > 7)
        return {};
    return QString::fromLatin1(names[n - 1]);
}

// The remainder turns Sunday's 7 into 0 before 1 is added: Sunday gives 1, Monday 2 and Saturday
// 7, the range WeekdayText accepts.
int SundayFirstWeekday(const QDate& date)
{
    // QDate counts Monday as 1 and Sunday as 7.
    return date.dayOfWeek() % 7 + 1;
}

namespace {

// Removes the time-zone field from a locale's time format: the long time form names hours,
// minutes and seconds only. Quoted literals are kept as they are.
QString withoutTimeZone(const QString& format)
{
    QString out;
    bool quoted = false;
    for (QChar c : format) {
        if (c == u'\'')
            quoted = !quoted;
        // Skips a run such as "tttt" letter by letter, while a t inside quotes stays because it is
        // literal text.
        if (!quoted && c == u't')
            continue;
        out += c;
    }
    // Dropping the zone leaves its space behind: "HH:mm:ss t" becomes "HH:mm:ss " and is trimmed
    // to "HH:mm:ss".
    return out.simplified();
}

// The first separator character of a format after its first field, e.g. "/" in "M/d/yy" and
// ":" in "HH:mm". Letters, spaces and quoted parts are skipped; `fallback` when there is none.
QChar formatSeparator(const QString& format, QChar fallback)
{
    bool quoted = false;
    for (QChar c : format) {
        if (c == u'\'') {
            quoted = !quoted;
            continue;
        }
        if (!quoted && !c.isLetter() && !c.isSpace())
            return c;
    }
    return fallback;
}

} // namespace

QStringList DateTimeEntries(const QDateTime& now, const QLocale& locale)
{
    const QDate date = now.date();
    const QTime time = now.time();
    const QString dateSep = formatSeparator(locale.dateFormat(QLocale::ShortFormat), u'/');
    const QString timeSep = formatSeparator(locale.timeFormat(QLocale::ShortFormat), u':');

    const QString longTime = locale.toString(time, withoutTimeZone(locale.timeFormat(QLocale::LongFormat)));
    // The separator goes in quotes so that the formatter copies it as it is: with "." the format
    // reads HH'.'mm, and five past two in the afternoon gives 14.05.
    const QString shortTime = locale.toString(time, "HH'" + timeSep + "'mm");
    // The AP field switches hh to the 12-hour clock, so 14:05 shows as 02:05 followed by the
    // locale's afternoon mark.
    const QString mediumTime = locale.toString(time, "hh'" + timeSep + "'mm AP");
    const QString longDate = locale.toString(date, QLocale::LongFormat);
    const QString mediumDate = locale.toString(date, QStringLiteral("dd-MMM-yy"));
    const QString shortDate = locale.toString(date, QLocale::ShortFormat);
    // The weekday comes from the fixed English table, whatever the locale of the dates beside it.
    const QString weekday = WeekdayText(SundayFirstWeekday(date));
    const QString sep = "'" + dateSep + "'";

    // The order is fixed by kDefaultDateTimeEntry, which points at index 10, the dd MM yyyy form.
    // An entry added or removed before it means changing that constant too.
    return {
        longTime,
        shortTime,
        mediumTime,
        shortDate + u' ' + longTime,
        longDate,
        mediumDate,
        shortDate,
        longDate + weekday,
        shortDate + weekday,
        weekday,
        locale.toString(date, "dd" + sep + "MM" + sep + "yyyy"),
        locale.toString(date, "dd" + sep + "MM" + sep + "yy"),
        locale.toString(date, "dd" + sep + "MM"),
        locale.toString(time, QStringLiteral("HH-mm-ss")),
        locale.toString(time, QStringLiteral("HH.mm.ss")),
        locale.toString(time, QStringLiteral("HH-mm")),
    };
}

QList<FilterTemplateRow> FilterTemplateRows()
{
    const FilterTemplateRow email{QStringLiteral("Email"), QStringLiteral("Email:someone@example.com"), {}};
    const FilterTemplateRow web{QStringLiteral("Web site"), QStringLiteral("Web site:www.example.com"), {}};
    const FilterTemplateRow phone{QStringLiteral("Phone"), QStringLiteral("Phone:555-0100"), {}};
    QList<FilterTemplateRow> rows;
    // Four rounds of the same three rows give the 12 rows, with Email at 0, 3, 6 and 9.
    for (int i = 0; i < 4; ++i)
        rows << email << web << phone;
    // Only the first row gets a text. The list holds copies, so the other Email rows keep theirs
    // empty.
    rows[0].text = rows[0].description + QStringLiteral("1111");
    return rows;
}

void FillFilterTemplateList(QTreeWidget* list)
{
    list->setColumnCount(3);
    list->setHeaderLabels({QStringLiteral("Filter Template Name"),
                           QStringLiteral("Filter Template Description"),
                           QStringLiteral("Filter Template Text")});
    list->setRootIsDecorated(false);
    list->setAllColumnsShowFocus(true);
    list->setUniformRowHeights(true);
    // Deletes the old items but keeps the header, so a second call refills the list instead of
    // doubling it.
    list->clear();
    for (const FilterTemplateRow& row : FilterTemplateRows())
        list->addTopLevelItem(new QTreeWidgetItem({row.name, row.description, row.text}));
    // Room between the columns, so one column's text does not run into the next.
    for (int c = 0; c < 3; ++c) {
        // Measured after the rows are in, since the width depends on their texts.
        list->resizeColumnToContents(c);
        list->setColumnWidth(c, list->columnWidth(c) + 16);
    }
}

namespace {

QTreeWidget* makeReportList(const QString& objectName, const QStringList& headers, QWidget* parent)
{
    auto* list = new QTreeWidget(parent);
    list->setObjectName(objectName);
    // Also raises the column count to the number of labels, so it need not be set separately.
    list->setHeaderLabels(headers);
    list->setRootIsDecorated(false);
    list->setAllColumnsShowFocus(true);
    list->setUniformRowHeights(true);
    list->header()->setSectionResizeMode(QHeaderView::Stretch);
    return list;
}

QPushButton* makeButton(const QString& objectName, const QString& caption, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(objectName);
    // In a dialog, a push button may otherwise become the one that Enter presses.
    button->setAutoDefault(false);
    return button;
}

void removeSelectedRow(QTreeWidget* list)
{
    // The current item can be unselected, so both are checked. Deleting an item also takes it out
    // of its tree.
    if (QTreeWidgetItem* item = list->currentItem(); item && item->isSelected())
        delete item;
}

} // namespace

TemplateLibraryPanel::TemplateLibraryPanel(QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("frame_temp"));
    // It stands where the tabs' pane stands, so it is framed like it.
    setFrameShape(QFrame::StyledPanel);

    list_temp = makeReportList(QStringLiteral("list_temp"),
                               {QStringLiteral("Template Task Name"), QStringLiteral("Description")}, this);
    list_select = makeReportList(QStringLiteral("list_select"),
                                 {QStringLiteral("Selected template task"), QStringLiteral("description")},
                                 this);
    cmd_delete = makeButton(QStringLiteral("cmd_delete"), QStringLiteral("selected delete"), this);
    cmd_add = makeButton(QStringLiteral("cmd_add"), QStringLiteral("→"), this);
    cmd_delete1 = makeButton(QStringLiteral("cmd_delete1"), QStringLiteral("selected delete"), this);
    cmd_apply = makeButton(QStringLiteral("cmd_apply"), QStringLiteral("Apply"), this);
    cmd_add->setFixedWidth(48);

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Template Library"), this), 0, 0);
    grid->addWidget(list_temp, 1, 0);
    grid->addWidget(cmd_delete, 2, 0, Qt::AlignLeft);
    grid->addWidget(cmd_add, 1, 1, Qt::AlignVCenter);
    grid->addWidget(new QLabel(QStringLiteral("Selected Template"), this), 0, 2);
    grid->addWidget(list_select, 1, 2);
    auto* below = new QHBoxLayout;
    below->addWidget(cmd_delete1);
    below->addStretch();
    below->addWidget(cmd_apply);
    grid->addLayout(below, 2, 2);
    // The two list columns share the spare width equally, and the arrow's column between them
    // stays narrow.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(2, 1);

    connect(cmd_add, &QPushButton::clicked, this, &TemplateLibraryPanel::copySelectedRow);
    connect(cmd_delete, &QPushButton::clicked, this, [this] { removeSelectedRow(list_temp); });
    connect(cmd_delete1, &QPushButton::clicked, this, [this] { removeSelectedRow(list_select); });
    // Applying a template has no effect: the library holds examples only.
}

// Appends the same three rows on every call without looking for those already there, so repeated
// calls repeat them.
void TemplateLibraryPanel::addExampleRows()
{
    list_temp->addTopLevelItem(new QTreeWidgetItem({QStringLiteral("hello every one"), QStringLiteral("use for sort")}));
    list_temp->addTopLevelItem(new QTreeWidgetItem({QStringLiteral("let me talk about"), QStringLiteral("file index")}));
    list_temp->addTopLevelItem(new QTreeWidgetItem({QStringLiteral("bye bye"), QStringLiteral("reverse")}));
}

void TemplateLibraryPanel::copySelectedRow()
{
    QTreeWidgetItem* item = list_temp->currentItem();
    if (!item || !item->isSelected())
        return;
    // A new item is needed because an item belongs to one tree. The copy therefore survives
    // deletion of its library row, and copying a row twice lists it twice.
    list_select->addTopLevelItem(new QTreeWidgetItem({item->text(0), item->text(1)}));
}

} // namespace qm

// The ready-made content of the task editor: the date and time list, the filter template list
// and the template library panel. None of it is stored; it is built when the editor is loaded.
#pragma once

#include <QDateTime>
#include <QFrame>
#include <QLocale>
#include <QStringList>
#include <QWidget>

class QPushButton;
class QTreeWidget;

namespace qm {

// "Sunday" … "Saturday" for 1 … 7 (Sunday is day 1); the empty text for any other number.
QString WeekdayText(int n);

// The weekday number of `date` counted with Sunday as day 1.
int SundayFirstWeekday(const QDate& date);

// The 16 entries of the date and time list, rendered from `now` in the forms of `locale`.
QStringList DateTimeEntries(const QDateTime& now, const QLocale& locale);

// The entry chosen when the editor opens: the date as "dd/mm/yyyy".
inline constexpr int kDefaultDateTimeEntry = 10;

// One row of the filter template list.
struct FilterTemplateRow {
    QString name;
    QString description;
    QString text;
};

// The 12 rows of the filter template list, in list order.
QList<FilterTemplateRow> FilterTemplateRows();

// Fills a report list with the filter template columns and rows.
void FillFilterTemplateList(QTreeWidget* list);

// The template library (`frame_temp`): two lists of example template tasks. "Apply" does nothing.
class TemplateLibraryPanel : public QFrame {
    Q_OBJECT
public:
    explicit TemplateLibraryPanel(QWidget* parent = nullptr);

    // What "OpenTemplate" adds to the library list on each click.
    void addExampleRows();

    QTreeWidget* list_temp;
    QTreeWidget* list_select;
    QPushButton* cmd_delete;
    QPushButton* cmd_add;
    QPushButton* cmd_delete1;
    QPushButton* cmd_apply;

private:
    void copySelectedRow();
};

} // namespace qm

/*
 * Holds one preferences value and keeps the checkable items in step with it. A trigger goes
 * through set(), which stores the field and refreshes the items that show it, while setValue
 * replaces the value and refreshes all of them. Only triggered is connected, and setChecked does
 * not emit it, so a refresh cannot write back into the value. The items are held as plain pointers
 * and must live as long as refreshes can happen.
 */
#include "app/options.h"

#include <QAction>
#include <QCoreApplication>

namespace qm {

BookOptions::BookOptions() : m_value(DefaultPreferences(QCoreApplication::applicationDirPath().toStdString())) {}

void BookOptions::setValue(const Preferences& value)
{
    m_value = value;
    for (const Binding& b : m_bindings)
        b.item->setChecked(m_value.*b.field);
    refreshLineEnds();
    refreshJobs();
}

void BookOptions::bindJobs(QAction* item)
{
    m_jobItems.push_back(item);
    item->setChecked(m_value.jobs == item->data().toInt());
    // A click on the item already chosen may uncheck it; the refresh inside set() puts the mark
    // back.
    connect(item, &QAction::triggered, this, [this, item] { set(&Preferences::jobs, item->data().toInt()); });
}

void BookOptions::refreshJobs()
{
    // A number stored by hand that no item offers leaves every item unchecked.
    for (QAction* item : m_jobItems)
        item->setChecked(m_value.jobs == item->data().toInt());
}

void BookOptions::bindLineEnds(QAction* item, LineEndChoice choice)
{
    m_lineEndItems.push_back({item, choice});
    item->setChecked(m_value.lineEnds == choice);
    connect(item, &QAction::triggered, this, [this, choice] { set(&Preferences::lineEnds, choice); });
}

void BookOptions::refreshLineEnds()
{
    for (const ChoiceBinding& b : m_lineEndItems)
        b.item->setChecked(m_value.lineEnds == b.choice);
}

void BookOptions::bind(QAction* item, bool Preferences::*field)
{
    showOn(item, field);
    connect(item, &QAction::triggered, this, [this, field](bool checked) { set(field, checked); });
}

void BookOptions::showOn(QAction* item, bool Preferences::*field)
{
    m_bindings.push_back({item, field});
    item->setChecked(m_value.*field);
}

// Several items may show one field, so the loop does not stop at the first match.
void BookOptions::refresh(bool Preferences::*field)
{
    for (const Binding& b : m_bindings)
        if (b.field == field)
            b.item->setChecked(m_value.*field);
}

} // namespace qm

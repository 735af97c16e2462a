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

void BookOptions::refresh(bool Preferences::*field)
{
    for (const Binding& b : m_bindings)
        if (b.field == field)
            b.item->setChecked(m_value.*field);
}

} // namespace qm

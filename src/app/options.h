// The user's preferences, held once for the whole window as one plain value. The option items
// show it: a bound item's check mark is set from the value, and the user's toggle of the item
// changes the value. The settings store reads the value at start-up and writes it at closing
// (BookViewer::LoadSet, SaveSet); everything else asks value() when it acts.
#pragma once

#include "viewer/preferences.h"

#include <QObject>

#include <type_traits>
#include <utility>
#include <vector>

class QAction;

namespace qm {

class BookOptions final : public QObject {
public:
    // Starts with the defaults of a first start.
    BookOptions();

    const Preferences& value() const { return m_value; }
    // Replaces the whole value; every bound item shows it.
    void setValue(const Preferences& value);
    // Changes one field; the items bound to it follow.
    template <typename T>
    void set(T Preferences::*field, T v)
    {
        m_value.*field = std::move(v);
        if constexpr (std::is_same_v<T, bool>)
            refresh(field);
        if constexpr (std::is_same_v<T, LineEndChoice>)
            refreshLineEnds();
        if constexpr (std::is_same_v<T, int>)
            refreshJobs();
    }

    // The checkable `item` shows `field` from now on, and triggering it sets the field to its
    // new check mark. Only a trigger counts: setting the check mark from code shows a state
    // without changing the option.
    void bind(QAction* item, bool Preferences::*field);
    // The same, for an item whose trigger does more than set the field: its handler calls set().
    void showOn(QAction* item, bool Preferences::*field);
    // One of the exclusive line-end items: checked while the choice is `choice`, which its
    // trigger makes the choice.
    void bindLineEnds(QAction* item, LineEndChoice choice);
    // One of the exclusive job items: checked while Preferences::jobs is the item's data().
    void bindJobs(QAction* item);

private:
    struct Binding {
        QAction* item;
        bool Preferences::*field;
    };
    struct ChoiceBinding {
        QAction* item;
        LineEndChoice choice;
    };
    void refresh(bool Preferences::*field);
    void refreshLineEnds();
    void refreshJobs();

    Preferences m_value;
    std::vector<Binding> m_bindings;
    std::vector<ChoiceBinding> m_lineEndItems;
    std::vector<QAction*> m_jobItems;
};

} // namespace qm

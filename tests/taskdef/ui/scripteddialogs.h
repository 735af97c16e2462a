// A scripted stand-in for the app's dialogs: records every message and answers file choosers
// from a queue. Shared by the task editor's GUI tests.
#pragma once

#include "app/dialogs.h"

#include <QStringList>

namespace qm::test {

class ScriptedDialogs final : public Dialogs {
public:
    ScriptedDialogs() { setDialogs(this); }
    ~ScriptedDialogs() override { setDialogs(nullptr); }

    QStringList messages;
    QStringList titles;
    QStringList openFileAnswers;  // taken from the front; empty queue = cancelled
    QList<QStringList> openFilesAnswers;
    QString lastCaption, lastFolder, lastFilter;

    Answer message(QWidget*, const QString& text, const QString& title, Buttons, Icon) override
    {
        messages << text;
        titles << title;
        return Answer::Ok;
    }
    bool input(QWidget*, const QString&, const QString&, QString&) override { return false; }
    QString openFile(QWidget*, const QString& caption, const QString& folder, const QString& filter) override
    {
        lastCaption = caption;
        lastFolder = folder;
        lastFilter = filter;
        return openFileAnswers.isEmpty() ? QString() : openFileAnswers.takeFirst();
    }
    QStringList openFiles(QWidget*, const QString&, const QString&, const QString&) override
    {
        return openFilesAnswers.isEmpty() ? QStringList() : openFilesAnswers.takeFirst();
    }
    QString saveFile(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    bool chooseFont(QWidget*, QFont&) override { return false; }
};

} // namespace qm::test

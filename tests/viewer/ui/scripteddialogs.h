// A stand-in for the program's dialogs: records every message and answers from a script.
#pragma once

#include "app/dialogs.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace qm::test {

class ScriptedDialogs final : public Dialogs {
public:
    ScriptedDialogs() { setDialogs(this); }
    ~ScriptedDialogs() override { setDialogs(nullptr); }

    struct Message {
        QString text, title;
        Buttons buttons;
    };
    QList<Message> messages;
    QList<Answer> answers;          // taken in turn; Ok / Yes when the script runs dry
    QStringList inputs;             // answers to input boxes; an entry "<cancel>" cancels
    QStringList files;              // answers to file choosers; empty = cancelled
    QStringList prompts;            // what the input boxes asked
    QStringList fileCaptions, fileFilters;

    Answer message(QWidget*, const QString& text, const QString& title, Buttons buttons, Icon) override
    {
        messages.append({text, title, buttons});
        if (!answers.isEmpty())
            return answers.takeFirst();
        return buttons == Buttons::Ok || buttons == Buttons::OkCancel ? Answer::Ok : Answer::Yes;
    }
    bool input(QWidget*, const QString& prompt, const QString&, QString& value) override
    {
        prompts << prompt;
        if (inputs.isEmpty())
            return false;
        const QString next = inputs.takeFirst();
        if (next == QLatin1String("<cancel>"))
            return false;
        value = next;
        return true;
    }
    QString openFile(QWidget*, const QString& caption, const QString&, const QString& filter) override
    {
        fileCaptions << caption;
        fileFilters << filter;
        return files.isEmpty() ? QString() : files.takeFirst();
    }
    QStringList openFiles(QWidget* w, const QString& c, const QString& f, const QString& fl) override
    {
        const QString one = openFile(w, c, f, fl);
        return one.isEmpty() ? QStringList() : QStringList{one};
    }
    QString saveFile(QWidget* w, const QString& c, const QString& f, const QString& fl) override
    {
        return openFile(w, c, f, fl);
    }
    bool chooseFont(QWidget*, QFont&) override { return false; }
};

} // namespace qm::test

// A stand-in for the app's dialogs in GUI tests: answers come from a script, and every question
// asked is recorded so a test can check its text, title, buttons, icon, caption, folder and filter.
#pragma once

#include "ui/dialogs.h"

#include <QFont>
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
        Icon icon;
    };
    QList<Message> messages;
    QList<Answer> answers;          // taken in turn; Ok / Yes by the buttons when the script runs dry
    QStringList inputs;             // answers to input boxes; "<cancel>" or a dry script cancels
    QStringList prompts;            // what the input boxes asked
    QStringList files;              // answers to openFile / saveFile; a dry script cancels
    QList<QStringList> fileLists;   // answers to openFiles; a dry script cancels
    QList<QFont> fonts;             // answers to chooseFont; a dry script cancels
    QStringList fileCaptions, fileFolders, fileFilters; // what each file chooser was given

    // The texts and titles of the messages, in the order they were shown.
    QStringList texts() const
    {
        QStringList out;
        for (const Message& m : messages)
            out << m.text;
        return out;
    }
    QStringList titles() const
    {
        QStringList out;
        for (const Message& m : messages)
            out << m.title;
        return out;
    }

    Answer message(QWidget*, const QString& text, const QString& title, Buttons buttons, Icon icon) override
    {
        messages.append({text, title, buttons, icon});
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
    QString openFile(QWidget*, const QString& caption, const QString& folder, const QString& filter) override
    {
        record(caption, folder, filter);
        return files.isEmpty() ? QString() : files.takeFirst();
    }
    QStringList openFiles(QWidget*, const QString& caption, const QString& folder, const QString& filter) override
    {
        record(caption, folder, filter);
        return fileLists.isEmpty() ? QStringList() : fileLists.takeFirst();
    }
    QString saveFile(QWidget*, const QString& caption, const QString& folder, const QString& filter,
                     const QString& = {}) override
    {
        record(caption, folder, filter);
        return files.isEmpty() ? QString() : files.takeFirst();
    }
    bool chooseFont(QWidget*, QFont& font) override
    {
        if (fonts.isEmpty())
            return false;
        font = fonts.takeFirst();
        return true;
    }

private:
    void record(const QString& caption, const QString& folder, const QString& filter)
    {
        fileCaptions << caption;
        fileFolders << folder;
        fileFilters << filter;
    }
};

} // namespace qm::test

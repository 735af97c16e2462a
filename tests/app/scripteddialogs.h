// A stand-in for the app's dialogs in GUI tests: answers come from a script, and every question
// asked is recorded so a test can check its text, title, buttons and icon.
#pragma once

#include "app/dialogs.h"

#include <QList>
#include <QQueue>

struct AskedMessage {
    QString text, title;
    qm::Dialogs::Buttons buttons;
    qm::Dialogs::Icon icon;
};

class ScriptedDialogs final : public qm::Dialogs {
public:
    ScriptedDialogs() { qm::setDialogs(this); }
    ~ScriptedDialogs() override { qm::setDialogs(nullptr); }

    QQueue<Answer> answers;      // for message(); Ok when empty
    QQueue<QString> files;       // for openFile / saveFile; cancelled when empty
    QQueue<QStringList> fileLists; // for openFiles; cancelled when empty
    QList<AskedMessage> asked;
    QStringList fileCaptions;
    QStringList fileFolders;     // the starting path each file chooser was given

    Answer message(QWidget*, const QString& text, const QString& title, Buttons buttons, Icon icon) override
    {
        asked.append({text, title, buttons, icon});
        return answers.isEmpty() ? Answer::Ok : answers.dequeue();
    }
    bool input(QWidget*, const QString&, const QString&, QString&) override { return false; }
    QString openFile(QWidget*, const QString& caption, const QString& folder, const QString&) override
    {
        fileCaptions.append(caption);
        fileFolders.append(folder);
        return files.isEmpty() ? QString() : files.dequeue();
    }
    QStringList openFiles(QWidget*, const QString& caption, const QString& folder, const QString&) override
    {
        fileCaptions.append(caption);
        fileFolders.append(folder);
        return fileLists.isEmpty() ? QStringList() : fileLists.dequeue();
    }
    QString saveFile(QWidget*, const QString& caption, const QString& folder, const QString&) override
    {
        fileCaptions.append(caption);
        fileFolders.append(folder);
        return files.isEmpty() ? QString() : files.dequeue();
    }
    bool chooseFont(QWidget*, QFont&) override { return false; }
};

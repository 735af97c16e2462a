// The one door through which the program asks the user anything: message boxes, input boxes,
// file and font choosers. The window uses QtDialogs; GUI tests install a scripted stand-in.
#pragma once

#include <QFont>
#include <QSize>
#include <QString>
#include <QStringList>

class QWidget;

namespace qm {

class Dialogs {
public:
    enum class Icon { None, Information, Warning, Critical, Question };
    enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
    enum class Answer { Ok, Cancel, Yes, No };

    virtual ~Dialogs() = default;

    // A message box; an empty title means the application title "Quillmere 1.0".
    virtual Answer message(QWidget* parent, const QString& text, const QString& title = {},
                           Buttons buttons = Buttons::Ok, Icon icon = Icon::None) = 0;
    // A one-line input box; returns false when cancelled.
    virtual bool input(QWidget* parent, const QString& prompt, const QString& title,
                       QString& value) = 0;
    // File choosers; `filter` is in Qt's form ("Task (*.tsk);;All (*)"). Empty result = cancelled.
    // `folder` is where the chooser starts; a last part naming a file or a pattern ("*.tsk") goes
    // into its name box.
    virtual QString openFile(QWidget* parent, const QString& caption, const QString& folder,
                             const QString& filter) = 0;
    virtual QStringList openFiles(QWidget* parent, const QString& caption, const QString& folder,
                                  const QString& filter) = 0;
    // `defaultSuffix` ("tsk") is added by the chooser to a name typed without an extension.
    virtual QString saveFile(QWidget* parent, const QString& caption, const QString& folder,
                             const QString& filter, const QString& defaultSuffix = {}) = 0;
    virtual bool chooseFont(QWidget* parent, QFont& font) = 0;
};

// The dialogs in use: the real ones unless a test has installed its own.
Dialogs& dialogs();
// Installs `replacement` (not owned) for tests; nullptr restores the real dialogs.
void setDialogs(Dialogs* replacement);

inline const QString kAppTitle = QStringLiteral("Quillmere 1.0");

// The file choosers' rules, for the real choosers and their tests: a filter whose descriptions
// already name their patterns ("Text File (*.TXT;*.htm) (*.txt *.htm)") shows the descriptions
// alone; a chooser opens at a size its columns have room in, within `available`.
bool FilterNamesItsPatterns(const QString& filter);
QSize FileDialogSize(const QSize& available);

} // namespace qm

// The command line as the program reads it: the whole argument text, the path of a task
// document to open at start-up; only "--help" and "--version" alone are answered instead, before
// the application needs a display.
#pragma once

#include <QString>
#include <QStringList>

namespace qm {

// The arguments after the program's name joined by single blanks, nothing removed; empty when
// there are none. `arguments` includes the program's name first, as QCoreApplication gives it.
QString CommandLineText(const QStringList& arguments);

enum class InfoRequest { None, Help, Version };

// Help or Version when the whole argument text is "--help" or "--version"; any other text is a
// document's path.
InfoRequest RequestedInfo(const QStringList& arguments);

// What --help prints, naming the help document the program opens ("" when there is none).
QString UsageText(const QString& helpDocument);
QString VersionText();

} // namespace qm

// The command line as the program reads it: the whole argument text, the path of a task
// document to open at start-up.
#pragma once

#include <QStringList>

namespace qm {

// The arguments after the program's name joined by single blanks, nothing removed; empty when
// there are none. `arguments` includes the program's name first, as QCoreApplication gives it.
QString CommandLineText(const QStringList& arguments);

} // namespace qm

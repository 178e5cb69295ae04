#pragma once
#include <QIcon>

// QV's own pictures for its windows: the program's on the main window and
// its dialogs, the program document's on the document windows.
QIcon ProgramIcon();
QIcon DocumentIcon();

/*
 * Makes the icons from pictures held as Qt resources.
 */
#include "app/ProgramIcons.h"

QIcon ProgramIcon() { return QIcon(QStringLiteral(":/qv.xpm")); }

QIcon DocumentIcon() { return QIcon(QStringLiteral(":/qvdoc.xpm")); }

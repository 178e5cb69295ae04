#pragma once
#include <QDialog>

#include "app/ProgramVersion.h"

class QDate;

// The about box: the program's version, file version and date, and the
// versions of the two tuning libraries.
class CAboutDlg : public QDialog {
  Q_OBJECT
public:
  // programFile: the file whose date is shown; empty, the running program.
  explicit CAboutDlg(QWidget* parent = nullptr, const QString& programFile = {});

  static QString ProductVersionText(const ProgramVersion& version);
  static QString FileVersionText(const ProgramVersion& version);
  static QString DateText(const QDate& date);
};

#pragma once
#include "app/CSingleLineEdit.h"

#include "app/CCommandList.h"

class CStatusDlg;
class CTermEdit;

// The status window's command line: Enter sends the line through the
// window's terminal, the arrow and page keys recall earlier commands.
class CDoskeyEdit : public CSingleLineEdit {
  Q_OBJECT
public:
  CDoskeyEdit(CTermEdit* terminal, CStatusDlg* window);

  const CCommandList& History() const { return history_; }

protected:
  void keyPressEvent(QKeyEvent* event) override;

private:
  void SendCommandLine();
  void Recall(const QString& text);

  CTermEdit* terminal_;
  CStatusDlg* window_;
  CCommandList history_;
};

#pragma once
#include <QFileDialog>

// The file dialog QV opens. A name or path typed, pasted or dropped into any
// of its fields keeps one line and every letter, as a name field of QV's own
// does: a file whose name holds a line break is one nobody meant to make.
class CFileDialog : public QFileDialog {
  Q_OBJECT
public:
  explicit CFileDialog(QWidget* parent = nullptr, const QString& caption = QString(),
                       const QString& directory = QString(), const QString& filter = QString());

  void setVisible(bool visible) override;

private:
  void KeepNamesOneLine();
};

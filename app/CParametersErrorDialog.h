#pragma once
#include <string>
#include <vector>

#include <QDialog>

class QPushButton;
class QTableWidget;

// The modal list of commands a controller refused, with what it said,
// in the order they were added. Sized to its rows, but never beyond the
// screen's available area: the list gets shorter instead.
class CParametersErrorDialog : public QDialog {
  Q_OBJECT
public:
  explicit CParametersErrorDialog(QWidget* parent = nullptr);

  // Texts are Latin-1; they take effect when the window opens.
  void SetTitle(const std::string& title);
  void AddRow(const std::string& command, const std::string& message);

  void setVisible(bool visible) override;

private:
  struct Row {
    std::string command;
    std::string message;
  };

  void MoveRowsIntoList();
  void PlaceWindow();

  QTableWidget* list_;
  QPushButton* close_;
  std::string title_ = "Errors encountered...";
  std::vector<Row> pending_;
};

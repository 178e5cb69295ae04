#pragma once
#include <string>

#include <QLineEdit>

class CParameter;

// The numeric field of the parameter pages and tuning dialogs: it takes only
// what can form a decimal number, is set and read as text or number, and
// steps an attached parameter within its limits with Up and Down.
// Setters and getters clear the modified flag; typing, pasting and stepping
// set it, so it tells whether the user changed the field since the program
// last set or read it.
class COnlineEdit : public QLineEdit {
  Q_OBJECT
public:
  explicit COnlineEdit(QWidget* parent = nullptr);

  // text is Latin-1; an empty text filters the current one in place.
  COnlineEdit& SetText(const std::string& text);
  // No value to show: the field is empty.
  COnlineEdit& ShowNone();
  COnlineEdit& SetInt(const int& value);
  COnlineEdit& SetLong(const long& value);
  COnlineEdit& SetDouble(const double& value);
  // parameter is not owned; null detaches.
  COnlineEdit& SetParameter(CParameter* parameter);

  std::string GetText();
  float GetFloat();
  int GetInt();
  long GetLong();
  unsigned int GetUInt();

  // One step of the attached parameter, as the arrow keys do.
  void StepParameter(bool up);
  // Inserts the clipboard's text through the number filter.
  void Paste();

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

private:
  struct Selection {
    int start;
    int end;
  };

  void ShowWholeNumber();
  void TypeChar(char c);
  void SetFilteredText(const std::string& text, int caret);
  void InsertAtSelection(const std::string& inserted);
  Selection CurrentSelection() const;

  CParameter* parameter_ = nullptr;
};

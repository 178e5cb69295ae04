#pragma once
#include <functional>
#include <memory>
#include <string>

#include "app/CLatin1TextEdit.h"
#include "machines/ITerminal.h"

class CControllerBus;
class CMachineOnline;

// The terminal control: sends the line on which Enter is pressed to its
// controller and shows what comes back, keeping the half-typed line last.
class CTermEdit : public CLatin1TextEdit, public ITerminal {
  Q_OBJECT
public:
  static constexpr int kMaxLine = 1024;
  // Counted as the text would be with a carriage return and line feed per line break.
  static constexpr int kMaxText = 29000;
  static constexpr int kCutFrom = 15000;

  // Without a bus there is no operation and nothing is sent.
  explicit CTermEdit(CControllerBus* bus, QWidget* parent = nullptr);
  ~CTermEdit() override;

  void SetAddress(std::uint8_t address);
  void AppendText(const std::string& text, bool newLine) override;
  void SendLine(const std::string& line, bool echo);
  void DisableTyping() { typing_ = false; }
  // The output goes to sink instead, as the controller sent it; each complete
  // answer is followed by a line " ".
  void BindOutput(std::function<void(const QString&)> sink) { sink_ = std::move(sink); }

  CMachineOnline* Operation() const { return online_.get(); }
  const QString& TypedLine() const { return typed_; }

  // Where the front of text is cut so that more text fits: after the
  // characters up to the first line break at or beyond kCutFrom.
  static int CutLength(const QString& text);

protected:
  void keyPressEvent(QKeyEvent* event) override;
  // An input method's text is typed as keys are.
  void inputMethodEvent(QInputMethodEvent* event) override;
  // A paste is typed: each of its line breaks enters a line as Enter does,
  // and its last piece joins the typed line, so output goes before it too.
  void InsertPasted(const QString& lines) override;

private:
  // Enter: sends the caret's line and starts a new one.
  void EnterLine();
  void RemoveEcho();
  void AppendEcho();
  void AppendAtEnd(const QString& text);
  void CutFront(int incoming);
  QString CaretLine() const;

  std::unique_ptr<CMachineOnline> online_;
  QString typed_;
  bool typing_ = true;
  std::function<void(const QString&)> sink_;
};

#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/CLatin1TextEdit.h"
#include "document/IProgramView.h"

class CLineList;
class CMachineTrace;
class CQVDoc;

// The editor of a program document: the program text in a fixed-pitch font
// without wrapping, or a binary program as a read-only listing. It follows
// the controller's program line (trace, halt, send, compare) through the
// line map of the last parse.
class CQVView : public CLatin1TextEdit, public IProgramView {
  Q_OBJECT
public:
  explicit CQVView(CQVDoc* document, QWidget* parent = nullptr);
  ~CQVView() override;

  CQVDoc* GetDocument() const { return document_; }

  // IProgramView
  IProgramDocument* Document() override;
  std::string EditorText() override;
  void SetLineMap(std::unique_ptr<CLineList> lineMap) override;
  void ImportControllerProgram(const std::string& listing) override;
  void SetBinaryProgram(std::vector<std::uint8_t> program) override;
  bool IsBinaryProgram() override { return binary_; }
  const std::vector<std::uint8_t>& GetBinaryData() override { return program_; }
  bool HasControllerLine(int controllerLine) override;
  void HighlightControllerLine(int controllerLine, bool dropLineMap) override;
  bool Highlight(int controllerLine, bool dropLineMap);

  // The editor text as plain text, CR LF line ends.
  void SetEditorText(const std::string& text);
  // Lines inserted at the caret, each followed by CR LF; the caret then goes to the start.
  void InsertLines(const std::vector<std::string>& lines);
  bool IsEmptyProgram();
  int LineCount() { return blockCount(); }
  int CaretLine() { return textCursor().blockNumber(); }
  void GotoLine(int line);

  void StopTrace();
  void OnTrace();
  bool IsTraceRunning() const;
  // The view became the active one: the frame shows its document's address and family.
  void OnActivateView();
  void OnFamilySelChange(const QString& chosen);

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

private:
  CQVDoc* document_;
  std::unique_ptr<CMachineTrace> trace_;
  std::unique_ptr<CLineList> lineMap_;
  std::vector<std::uint8_t> program_;
  bool binary_ = false;
};

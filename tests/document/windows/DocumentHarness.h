#pragma once
// The main frame with its program documents, on the simulated line.
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <QMdiSubWindow>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTemporaryDir>

#include "document/windows/CDocumentManager.h"
#include "document/windows/CQVChildFrame.h"
#include "document/windows/CQVDoc.h"
#include "document/windows/CQVView.h"
#include "link/CControllerBus.h"
#include "machines/CMachineList.h"
#include "tests/app/FrameHarness.h"

namespace apptest {

// Where a click on one of a document window's title bar parts lands, in the window's coordinates.
inline QPoint TitleBarPart(const QMdiSubWindow& window, QStyle::SubControl part) {
  QStyleOptionTitleBar option;
  option.initFrom(&window);
  const int border = window.style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, &window);
  option.rect = QRect(border, border, window.width() - 2 * border,
                      window.style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, &window));
  option.titleBarFlags = window.windowFlags();
  option.titleBarState = window.windowState();
  option.subControls = QStyle::SC_All;
  return window.style()->subControlRect(QStyle::CC_TitleBar, &option, part, &window).center();
}

class DocumentHarness {
public:
  DocumentHarness() {
    CQVDoc::SetSavePathAsker([this](QWidget*, const QString&) { return savePath; });
  }
  ~DocumentHarness() {
    if (h.frame) h.frame->SetDocumentManager(nullptr);
    h.frame.reset();
    documents.reset();
    CQVDoc::SetSavePathAsker(nullptr);
  }

  // Made and scanned; true when the scan ended.
  bool Start() {
    h.MakeFrame();
    documents = std::make_unique<CDocumentManager>(h.frame.get());
    h.frame->SetDocumentManager(documents.get());
    const bool scanned = h.RunUntil([&] { return !h.frame->Bus()->IsScanning(); }, 8000);
    baseline = h.frame->Machines()->LiveCount();
    return scanned;
  }
  // Only the frame's own operations and the views' traces are left.
  bool Idle() const { return h.frame->Machines()->LiveCount() <= baseline + documents->Windows().size(); }
  bool RunUntilIdle(int maxMs = 30000) {
    return h.RunUntil([&] { return Idle(); }, maxMs);
  }
  CQVChildFrame* Window() const { return documents->Active(); }
  CQVDoc* Doc() const { return Window()->Document(); }
  CQVView* View() const { return Window()->View(); }
  void Command(int id) { h.frame->Command(id)->trigger(); }

  QString Path(const char* name) const { return dir.filePath(name); }
  static void Write(const QString& path, const std::string& bytes) {
    std::ofstream(path.toStdString(), std::ios::binary) << bytes;
  }
  static std::string Read(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  FrameHarness h;
  std::unique_ptr<CDocumentManager> documents;
  QTemporaryDir dir;
  QString savePath;
  // The idle machine and the terminals' operations, after the scan.
  std::size_t baseline = 0;
};

}  // namespace apptest

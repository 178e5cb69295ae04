/*
 * Opens local files dragged onto a widget as documents in the main frame. Install hangs a filter
 * on the widget, which owns it; the filter leaves drags that name no local file to the widget and
 * takes the others, whether or not Opener finds a frame.
 */
#include "app/CFileDropTarget.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include "app/CMainFrame.h"

namespace {

// The frame takes drops once it has documents to open them in.
CMainFrame* Opener() {
  CMainFrame* frame = CMainFrame::Instance();
  return frame && frame->acceptDrops() ? frame : nullptr;
}

}  // namespace

CFileDropTarget::CFileDropTarget(QObject* parent) : QObject(parent) {}

void CFileDropTarget::Install(QWidget& target) {
  target.setAcceptDrops(true);
  target.installEventFilter(new CFileDropTarget(&target));
}

bool CFileDropTarget::OffersFiles(const QMimeData* data) {
  if (!data || !data->hasUrls()) return false;
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) return true;
  return false;
}

bool CFileDropTarget::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
    return QObject::eventFilter(watched, event);
  // Drag enter and drag move events derive from QDropEvent, so one cast serves the three types.
  auto* drop = static_cast<QDropEvent*>(event);
  if (!OffersFiles(drop->mimeData())) return false;
  CMainFrame* frame = Opener();
  if (!frame) {
    // Refused yet consumed, so the widget cannot insert the names itself.
    drop->ignore();
    return true;
  }
  drop->acceptProposedAction();
  if (type != QEvent::Drop) return true;
  frame->OpenDroppedFiles(*drop->mimeData());
  // They open in the frame, which comes forward to show them.
  if (!QApplication::activeModalWidget()) {
    frame->raise();
    frame->activateWindow();
  }
  return true;
}

#pragma once
#include <QObject>

class QMimeData;
class QWidget;

// Files dragged onto QV are for opening as documents, never for their names
// to land in a field or go to a controller. On a field it takes them before
// the field's own drop; on a window also those dropped on its controls that
// take no drop.
class CFileDropTarget : public QObject {
public:
  static void Install(QWidget& target);
  static bool OffersFiles(const QMimeData* data);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  explicit CFileDropTarget(QObject* parent);
};

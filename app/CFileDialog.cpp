#include "app/CFileDialog.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QStyledItemDelegate>

#include "app/CSingleLineEdit.h"

namespace {

void KeepNameOneLine(QLineEdit& edit) { CSingleLineEdit::KeepOneLine(edit, CSingleLineEdit::Letters::FileName); }

bool NamesFiles(const QAbstractItemView& view) {
  return view.objectName() == QLatin1String("listView") || view.objectName() == QLatin1String("treeView");
}

// The editor of a file or folder renamed or made in the dialog's lists.
class OneLineNameDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* name = qobject_cast<QLineEdit*>(editor)) KeepNameOneLine(*name);
    return editor;
  }
};

}  // namespace

CFileDialog::CFileDialog(QWidget* parent, const QString& caption, const QString& directory, const QString& filter)
    : QFileDialog(parent, caption, directory, filter) {}

// The dialog makes its fields only once it knows it shows no native dialog.
void CFileDialog::setVisible(bool visible) {
  QFileDialog::setVisible(visible);
  if (visible) KeepNamesOneLine();
}

void CFileDialog::KeepNamesOneLine() {
  // A field with a validator of its own already keeps its rule.
  for (QLineEdit* edit : findChildren<QLineEdit*>())
    if (!edit->validator()) KeepNameOneLine(*edit);
  for (QAbstractItemView* view : findChildren<QAbstractItemView*>())
    if (NamesFiles(*view) && !dynamic_cast<OneLineNameDelegate*>(view->itemDelegate()))
      view->setItemDelegate(new OneLineNameDelegate(view));
}

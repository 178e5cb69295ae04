/*
 * Tries the items in list order and stops at the first match.
 */
#include "app/SelectByPrefix.h"

#include <QComboBox>

bool SelectByPrefix(QComboBox& list, const QString& text) {
  for (int i = 0; i < list.count(); ++i) {
    if (list.itemText(i).startsWith(text, Qt::CaseInsensitive)) {
      list.setCurrentIndex(i);
      return true;
    }
  }
  return false;
}

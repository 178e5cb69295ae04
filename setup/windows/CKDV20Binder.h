#pragma once
#include <functional>
#include <vector>

#include <QObject>
#include <QStringList>

#include "setup/CParameterBinding.h"

class CParameter;
class CParameters;
class QAbstractButton;
class QGridLayout;
class QWidget;

// The controls of a page that each show one parameter of the set, made from
// a table of bindings: it fills them from the set and writes a user's change
// back into it, then tells the page, which sends it or marks the sheet.
class CKDV20Binder : public QObject {
  Q_OBJECT
public:
  // accepting: whether user input counts now (the page takes it);
  // changed: a parameter the user changed, its new value in the set.
  CKDV20Binder(QWidget* page, std::function<bool()> accepting, std::function<void(CParameter*)> changed);

  // Edits get their parameters attached so that the arrow keys step them.
  void SetParameters(CParameters* set);
  // A control named "id<number>" for the binding: an edit, a list of the items,
  // or a button with the text. The caller lays it out.
  QWidget* Add(const CParameterBinding& binding, const QString& text = {}, const QStringList& items = {});
  QWidget* Control(int id) const;
  struct EditRow {
    const char* label;
    int edit;
    int spinner;
    const char* name;
  };
  // A label, an edit and its arrows per row, from firstRow down.
  void AddEditRows(QGridLayout& grid, int firstRow, const std::vector<EditRow>& rows);
  struct RadioItem {
    int id;
    const char* text;
  };
  // A group whose buttons stand for the values 0, 1, ... in order.
  std::vector<QWidget*> AddRadios(const std::string& name, const std::vector<RadioItem>& radios);
  // Up and down arrows beside the bound edit editId: each steps its parameter once.
  QWidget* AddSpinner(int spinnerId, int editId);
  // Arrows for an edit the page handles itself.
  QWidget* AddSpinner(int spinnerId, std::function<void(bool up)> stepped);

  // False when no control shows this parameter.
  bool Show(const CParameter& parameter);
  // The controls of a value not known show none: an empty edit, no item, not ticked.
  bool Blank(const CParameter& parameter);
  // Lamps light only online; the bit buttons that flip a value keep their state.
  void Enable(bool enable, bool online);

private:
  struct Entry {
    CParameterBinding binding;
    QWidget* control;
  };

  void ShowEntry(const Entry& entry, const CParameter& parameter);
  void Clicked(const Entry& entry);
  void Selected(const Entry& entry, int index);
  void Edited(const Entry& entry);
  void Stepped(const Entry& entry, bool up);
  // The control shows the set's value again: input that did not count, a lamp, a radio group.
  void Restore(const Entry& entry);
  CParameter* Find(const Entry& entry) const;

  QWidget* page_;
  std::function<bool()> accepting_;
  std::function<void(CParameter*)> changed_;
  CParameters* set_ = nullptr;
  std::vector<Entry> entries_;
  std::vector<QWidget*> spinners_;
};

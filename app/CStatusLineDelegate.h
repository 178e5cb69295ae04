#pragma once
#include <optional>

#include <QFont>
#include <QList>
#include <QPointF>
#include <QRawFont>
#include <QStyledItemDelegate>

// Paints the status window's lines. The list paints every row it shows in each
// frame and asks for the size of its last line at each layout; laid out as text,
// a row was shaped twice per paint, which was most of what a talking controller
// cost. A plain row of the font's own glyphs is drawn from them, as the style
// would draw it; anything else is left to the style.
class CStatusLineDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
  struct Glyphs {
    QList<quint32> indexes;
    QList<QPointF> positions;
    qreal width = 0;
  };
  // The text's glyphs, when every letter is one the font draws as itself.
  std::optional<Glyphs> PlainGlyphs(const QString& text, const QFont& font) const;
  // How the style widens a line's text into its row, and the row's height.
  QSize Padding(const QStyleOptionViewItem& option) const;

  mutable QFont font_;
  mutable QRawFont raw_;
  mutable bool usable_ = false;
  mutable QSize padding_;
  mutable QFont paddedFor_;
};

/*
 * Draws and measures plain rows straight from the font's glyphs and leaves other rows to
 * QStyledItemDelegate. Both paint and sizeHint ask PlainGlyphs, whose empty result means falling
 * back to the style. Painting also needs an unmarked row whose text fits, while measuring adds the
 * style's padding to the glyphs' width. The raw font and the padding are kept between calls, each
 * with the font it was made for.
 */
#include "app/CStatusLineDelegate.h"

#include <algorithm>
#include <cstring>

#include <QApplication>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QPainter>
#include <QStyle>
#include <QtMath>

namespace {

// Styles that draw a row that is not selected, current, hovered or edited as its text alone.
// The class itself, not one derived from it: a proxy or a style sheet may draw rows otherwise.
bool DrawsPlainRowsAsText(const QStyle& style) {
  const char* name = style.metaObject()->className();
  return std::strcmp(name, "QFusionStyle") == 0 || std::strcmp(name, "QWindowsStyle") == 0;
}

const QStyle& StyleOf(const QStyleOptionViewItem& option) {
  return option.widget ? *option.widget->style() : *QApplication::style();
}

bool IsPlainRow(const QStyleOptionViewItem& option) {
  constexpr QStyle::State kMarked =
      QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_MouseOver | QStyle::State_Editing;
  // A feature beyond the text, such as an icon, a check box or wrapping, leaves the row to the
  // style.
  return !(option.state & kMarked) && (option.features & ~QStyleOptionViewItem::HasDisplay) == 0 &&
         option.backgroundBrush.style() == Qt::NoBrush && option.direction == Qt::LeftToRight &&
         option.displayAlignment == (Qt::AlignLeft | Qt::AlignVCenter) && DrawsPlainRowsAsText(StyleOf(option));
}

// Letters that text layout draws as their own glyph: no controls, no soft hyphen.
bool DrawnAsItself(QChar c) {
  const char16_t u = c.unicode();
  return (u >= 0x20 && u < 0x7F) || (u >= 0xA0 && u <= 0xFF && u != 0xAD);
}

// Whether every letter is as wide as any other. Such fonts have no pairs to kern,
// which layout would apply.
bool IsFixedPitch(const QRawFont& font) {
  // In a proportional font the i and the W already differ. The count of 4 guards against a failed
  // lookup.
  const QList<QPointF> advances = font.advancesForGlyphIndexes(font.glyphIndexesForString("iW.M"));
  return advances.size() == 4 && std::all_of(advances.begin(), advances.end(), [&](const QPointF& a) { return a == advances[0]; });
}

int TextMargin(const QStyleOptionViewItem& option) {
  // The same margin Qt's common style leaves beside an item's text, so both ways of drawing start
  // at the same place.
  return StyleOf(option).pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option.widget) + 1;
}

}  // namespace

std::optional<CStatusLineDelegate::Glyphs> CStatusLineDelegate::PlainGlyphs(const QString& text,
                                                                           const QFont& font) const {
  if (!(font == font_) || !raw_.isValid()) {
    font_ = font;
    raw_ = QRawFont::fromFont(font, QFontDatabase::Latin);
    // Layout would add letter and word spacing, which the raw advances don't contain.
    usable_ = raw_.isValid() && IsFixedPitch(raw_) && font.letterSpacing() == 0 && font.wordSpacing() == 0;
  }
  if (!usable_) return std::nullopt;
  for (const QChar c : text)
    if (!DrawnAsItself(c)) return std::nullopt;
  Glyphs glyphs;
  glyphs.indexes = raw_.glyphIndexesForString(text);
  // Glyph 0 stands for a letter the font lacks, for which layout would turn to another font.
  if (glyphs.indexes.size() != text.size() || glyphs.indexes.contains(0)) return std::nullopt;
  const QList<QPointF> advances = raw_.advancesForGlyphIndexes(glyphs.indexes);
  glyphs.positions.reserve(advances.size());
  for (const QPointF& advance : advances) {
    // Each glyph starts where the one before it ended: three letters 8 wide stand at 0, 8 and 16,
    // and the width comes to 24.
    glyphs.positions.append(QPointF(glyphs.width, 0));
    glyphs.width += advance.x();
  }
  return glyphs;
}

void CStatusLineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
  QStyleOptionViewItem row(option);
  initStyleOption(&row, index);
  std::optional<Glyphs> glyphs;
  if (IsPlainRow(row)) glyphs = PlainGlyphs(row.text, row.font);
  const int margin = TextMargin(row);
  const QRect textRect = row.rect.adjusted(margin, 0, -margin, 0);
  // A line too long for its row is elided by the style.
  if (!glyphs || glyphs->width > textRect.width()) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  // A blank line needs no drawing, as a plain row has no background brush either.
  if (glyphs->indexes.isEmpty()) return;
  QPalette::ColorGroup group = row.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
  if (group == QPalette::Normal && !(row.state & QStyle::State_Active)) group = QPalette::Inactive;
  const int height = qCeil(raw_.ascent() + raw_.descent());
  // Centres the line's height in the row. With top 40, row height 20, ascent 12.5 and descent 3.2,
  // the height is 16 and the baseline lies at 40 + 2 + 12.5 = 54.5.
  const qreal baseline = textRect.top() + (textRect.height() - height) / 2 + raw_.ascent();
  QGlyphRun run;
  run.setRawFont(raw_);
  run.setGlyphIndexes(glyphs->indexes);
  run.setPositions(glyphs->positions);
  painter->save();
  // Keeps glyphs that reach beyond their line out of the neighbouring rows. The list shares one
  // painter among its rows, hence the save and restore.
  painter->setClipRect(row.rect);
  painter->setPen(row.palette.color(group, QPalette::Text));
  painter->drawGlyphRun(QPointF(textRect.left(), baseline), run);
  painter->restore();
}

QSize CStatusLineDelegate::Padding(const QStyleOptionViewItem& option) const {
  if (padding_.isValid() && option.font == paddedFor_) return padding_;
  // The style's size of a one-letter line, less that letter.
  QStyleOptionViewItem probe(option);
  probe.text = "M";
  probe.features = QStyleOptionViewItem::HasDisplay;
  const QSize size = StyleOf(option).sizeFromContents(QStyle::CT_ItemViewItem, &probe, QSize(), option.widget);
  const std::optional<Glyphs> letter = PlainGlyphs(probe.text, option.font);
  // An invalid size makes sizeHint ask the style, and nothing is cached.
  if (!letter) return {};
  paddedFor_ = option.font;
  // If the style makes an M 7.8 wide into a row of 16 by 18, the padding is 8 wide, and a line of
  // 78 gets a row of 86 by 18.
  padding_ = QSize(size.width() - qCeil(letter->width), size.height());
  return padding_;
}

QSize CStatusLineDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QStyleOptionViewItem row(option);
  initStyleOption(&row, index);
  // Selection and hover are not looked at here, unlike in paint, so a marked line is measured this
  // way too.
  const bool plain = (row.features & ~QStyleOptionViewItem::HasDisplay) == 0 && !row.text.isEmpty() &&
                     DrawsPlainRowsAsText(StyleOf(row));
  const std::optional<Glyphs> glyphs = plain ? PlainGlyphs(row.text, row.font) : std::nullopt;
  const QSize padding = glyphs ? Padding(row) : QSize();
  // Padding is valid only if glyphs were found, so they can be used below.
  if (!padding.isValid()) return QStyledItemDelegate::sizeHint(option, index);
  return QSize(qCeil(glyphs->width) + padding.width(), padding.height());
}

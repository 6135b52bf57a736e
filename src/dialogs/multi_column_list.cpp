/*
 * Paints a list whose text colours, selection look and shortening follow the list's own rules. For
 * each cell the delegate asks the list whether the row is drawn selected, which colour the text
 * takes and what text to show; the list answers from its column records, the row data stored in
 * the items and the style flags. ColumnTextColor and FitWithEllipsis hold the rules themselves and
 * depend on their arguments alone. SetColumns has to run before column colours are set, as it
 * resets them all.
 */
#include "dialogs/multi_column_list.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <algorithm>

namespace vuvoze {
namespace {

// Item data roles of a row's own colour and state (kept on its first column).
constexpr int kRowColourRole = Qt::UserRole + 40;
constexpr int kRowEnabledRole = Qt::UserRole + 41;
// The dot of the marker column keeps this far inside its cell.
constexpr int kMarkerInset = 2;

}  // namespace

QColor ColumnTextColor(const ListTextColor& row, const ListTextColor& column, bool drawnSelected, int style,
                       bool listEnabled, const ListSystemColors& system) {
  if (!listEnabled) return system.grayText;
  QColor colour = style & kListRowColor ? row.colour : column.colour;
  if (drawnSelected && !(style & kListSelectedKeepsColor) && !((style & kListRowColor) && row.colour != column.colour))
    colour = system.highlightText;
  // Decided last, so grey wins over the highlight colour as well. A disabled row in an enabled
  // column is grey by default and keeps its colour with kListEitherEnabled.
  const bool normal = style & kListEitherEnabled ? row.enabled || column.enabled : row.enabled && column.enabled;
  return normal ? colour : system.grayText;
}

QString FitWithEllipsis(const QFontMetrics& metrics, int width, const QString& text) {
  if (width <= 0) return {};
  if (metrics.horizontalAdvance(text) <= width) return text;
  const QString dots = QStringLiteral("...");
  // Each step measures the beginning together with the dots. With letters of 10 pixels and dots of
  // 5, a 60 pixel "Violin" in 50 pixels becomes "Vio..." (45), as "Viol..." would need 55.
  int n = 0;
  while (n < text.size() && metrics.horizontalAdvance(text.left(n + 1) + dots) <= width) ++n;
  return text.left(n) + dots;
}

// Paints a cell as the list's rules say: its background, then its text in the colour of the
// rule (or the dot of the marker column), then the gap to its left in the background.
class CMultiColumnListBox::Delegate : public QStyledItemDelegate {
 public:
  explicit Delegate(CMultiColumnListBox& list) : QStyledItemDelegate(&list), m_list(list) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const int row = index.row(), column = index.column();
    const QPalette& palette = m_list.palette();
    // Asked of the list rather than read from option.state, so the background agrees with the text
    // colour, which rests on the same test.
    const bool selected = m_list.IsDrawnSelected(row);
    const QColor background = selected ? palette.color(QPalette::Highlight) : palette.color(m_list.BackgroundRole());
    const QRect cell = option.rect;
    painter->save();
    painter->fillRect(cell, background);
    if (column == m_list.MarkerColumn()) {
      QRect dot = cell.adjusted(kMarkerInset, kMarkerInset, -kMarkerInset, -kMarkerInset);
      // The dot is a square at the left of the inset cell, centred in height: a 10 by 20 cell
      // leaves 6 by 16, so the dot is 6 wide and starts 5 pixels further down.
      const int side = std::min(dot.width(), dot.height());
      dot = QRect(dot.left(), dot.top() + (dot.height() - side) / 2, side, side);
      painter->setRenderHint(QPainter::Antialiasing);
      painter->setPen(QPen(Qt::black, 1));
      painter->setBrush(Qt::black);
      painter->drawEllipse(dot);
    } else {
      painter->setFont(option.font);
      painter->setPen(m_list.TextColorOf(row, column));
      const QString text = m_list.ShownText(row, column, cell.width());
      painter->drawText(cell, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
      // Covers whatever the column to the left drew into the gap. A cell at the left edge has no
      // gap, and one at x = 4 with a gap of 6 clears only 0 to 3.
      if (m_list.ColumnGap() > 0 && cell.left() > 0) {
        const int left = std::max(0, cell.left() - m_list.ColumnGap());
        painter->fillRect(QRect(left, cell.top(), cell.left() - left, cell.height()), background);
      }
    }
    if (option.state & QStyle::State_HasFocus && column == 0) {
      painter->setPen(QPen(palette.color(QPalette::WindowText), 1, Qt::DotLine));
      painter->setBrush(Qt::NoBrush);
      painter->drawRect(cell.adjusted(0, 0, -1, -1));
    }
    painter->restore();
  }

 private:
  CMultiColumnListBox& m_list;
};

CMultiColumnListBox::CMultiColumnListBox(QWidget* parent) : QTreeWidget(parent) {
  setRootIsDecorated(false);
  // setItemDelegate takes no ownership; the delegate is a child of the list and is deleted with
  // it.
  setItemDelegate(new Delegate(*this));
  setUniformRowHeights(true);
}

void CMultiColumnListBox::SetColumns(int count) {
  setColumnCount(count);
  m_columns.assign(size_t(std::max(count, 0)), ListTextColor{palette().color(QPalette::WindowText), true});
}

void CMultiColumnListBox::SetColumnColor(int column, const QColor& colour, bool enabled) {
  if (column < 0 || column >= int(m_columns.size())) return;
  m_columns[size_t(column)] = {colour, enabled};
  // The column records are not model data, so the repaint must be requested here; setData in
  // SetItemColor and SetItemEnabled announces the change itself.
  viewport()->update();
}

ListTextColor CMultiColumnListBox::ColumnInfo(int column) const {
  if (column < 0 || column >= int(m_columns.size())) return {palette().color(QPalette::WindowText), true};
  return m_columns[size_t(column)];
}

int CMultiColumnListBox::SetItemColor(int row, const QColor& colour) {
  QTreeWidgetItem* item = topLevelItem(row);
  if (!item) return -1;
  item->setData(0, kRowColourRole, colour);
  return row;
}

int CMultiColumnListBox::SetItemEnabled(int row, bool enabled) {
  QTreeWidgetItem* item = topLevelItem(row);
  if (!item) return -1;
  item->setData(0, kRowEnabledRole, enabled);
  return row;
}

ListTextColor CMultiColumnListBox::RowInfo(int row) const {
  ListTextColor info{palette().color(QPalette::WindowText), true};
  if (const QTreeWidgetItem* item = topLevelItem(row)) {
    // The two values are set independently, so each falls back to its default alone. The enabled
    // state is the list's own and leaves Qt's item flags as they are.
    const QVariant colour = item->data(0, kRowColourRole), enabled = item->data(0, kRowEnabledRole);
    if (colour.isValid()) info.colour = colour.value<QColor>();
    if (enabled.isValid()) info.enabled = enabled.toBool();
  }
  return info;
}

bool CMultiColumnListBox::IsDrawnSelected(int row) const {
  const QTreeWidgetItem* item = topLevelItem(row);
  return isEnabled() && item && item->isSelected() &&
         (RowInfo(row).enabled || !(m_nStyle & kListDisabledNeverSelected));
}

QColor CMultiColumnListBox::TextColorOf(int row, int column) const {
  const ListSystemColors system{palette().color(QPalette::Disabled, QPalette::WindowText),
                                palette().color(QPalette::HighlightedText)};
  return ColumnTextColor(RowInfo(row), ColumnInfo(column), IsDrawnSelected(row), m_nStyle, isEnabled(), system);
}

QString CMultiColumnListBox::ShownText(int row, int column, int width) const {
  const QTreeWidgetItem* item = topLevelItem(row);
  if (!item) return {};
  const QString text = item->text(column);
  if (!(m_nStyle & kListEllipsis)) return text;
  // A width no larger than the gap gives an empty text.
  return FitWithEllipsis(fontMetrics(), width - m_nColumnGap, text);
}

}  // namespace vuvoze

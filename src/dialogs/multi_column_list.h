#pragma once
// CMultiColumnListBox: the list of the structure dialogs (System Manager, Re-link Parts): rows
// of columns, each row and each column with its own text colour and enabled state, one column
// that shows a black dot in every row instead of text, texts cut with "..." where they do not
// fit, and a gap cleared before each column so that a long text stops short of the next one.
//
// Which colour a cell's text takes is one rule (ColumnTextColor) over the row's and the
// column's colour and state, the list's style and whether the row is drawn selected, so that
// the dialogs and their tests read the same answer the painting uses.

#include <QColor>
#include <QString>
#include <QTreeWidget>
#include <vector>

class QFontMetrics;

namespace vuvoze {

// Style flags of the list (a sum).
constexpr int kListRowColor = 1;               // a row's own colour colours its text
constexpr int kListEitherEnabled = 2;          // a row or its column enabled is enough for normal text
constexpr int kListDisabledNeverSelected = 4;  // a disabled row is never drawn as selected
constexpr int kListSelectedKeepsColor = 8;     // a selected row's text keeps its colour
constexpr int kListEllipsis = 16;              // texts that do not fit end in "..."

// The colour and state of a row or a column.
struct ListTextColor {
  QColor colour;
  bool enabled = true;
};

// The system colours the rule falls back on.
struct ListSystemColors {
  QColor grayText;
  QColor highlightText;
};

// The text colour of a cell: grey in a disabled list; else the row's colour with
// kListRowColor, the column's without; a row drawn selected takes the highlight-text colour
// unless kListSelectedKeepsColor (with kListRowColor a row colour that differs from the
// column's stays even then); finally grey unless the row and the column are enabled (either
// one with kListEitherEnabled).
QColor ColumnTextColor(const ListTextColor& row, const ListTextColor& column, bool drawnSelected, int style,
                       bool listEnabled, const ListSystemColors& system);

// The text as it fits into `width` pixels: unchanged when it fits, else its longest beginning
// followed by "..." that fits ("..." alone when not one character does; empty for a width of
// 0 or less).
QString FitWithEllipsis(const QFontMetrics& metrics, int width, const QString& text);

class CMultiColumnListBox : public QTreeWidget {
 public:
  explicit CMultiColumnListBox(QWidget* parent = nullptr);

  // The column records (one per column), all in the window-text colour and enabled whenever
  // the number of columns is set.
  void SetColumns(int count);
  void SetColumnColor(int column, const QColor& colour, bool enabled);
  ListTextColor ColumnInfo(int column) const;

  // A row takes the window-text colour and the enabled state when it is added; its own record
  // lives in the item. The row, or -1 when there is no such row.
  int SetItemColor(int row, const QColor& colour);
  int SetItemEnabled(int row, bool enabled);
  ListTextColor RowInfo(int row) const;

  void SetListStyle(int style) { m_nStyle = style; }
  // The background of rows not drawn selected.
  void SetBackgroundRole(QPalette::ColorRole role) { m_background = role; }
  QPalette::ColorRole BackgroundRole() const { return m_background; }
  // Pixels cleared to the left of each column after it is drawn.
  void SetColumnGap(int pixels) { m_nColumnGap = pixels; }
  int ColumnGap() const { return m_nColumnGap; }
  // The column drawn as a dot (-1: none).
  void SetMarkerColumn(int column) { m_nMarkerColumn = column; }
  int MarkerColumn() const { return m_nMarkerColumn; }

  // Whether the row is drawn selected: the list is enabled, the row selected, and it is
  // enabled unless the style lets a disabled row show as selected.
  bool IsDrawnSelected(int row) const;
  // The colour the text of a cell is drawn in now.
  QColor TextColorOf(int row, int column) const;
  // The text a cell shows in `width` pixels (cut with "..." under kListEllipsis, the column
  // gap kept free at its right).
  QString ShownText(int row, int column, int width) const;

 private:
  class Delegate;
  std::vector<ListTextColor> m_columns;
  int m_nStyle = 0;
  QPalette::ColorRole m_background = QPalette::Base;
  int m_nColumnGap = 0;
  int m_nMarkerColumn = -1;
};

}  // namespace vuvoze

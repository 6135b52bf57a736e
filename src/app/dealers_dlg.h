#pragma once
// Help > Dealers/Distributors (and the About dialog's "&Dealers"): where the program is sold.
// A tall panel of group boxes by country, each dealer's name, telephone and a link to its web
// or mail address, scrolled inside a window of fixed height by its own scroll bar.

#include <QWidget>
#include <vector>

#include "platform/gui/dialog.h"

class QScrollBar;

namespace vuvoze {

class CHyperLink;

// The scrolling panel: 52 links, control ids 2000 to 2010 and 2012 to 2052.
class CDealersList final : public QWidget {
 public:
  static constexpr int kFirstLink = 2000, kLastLink = 2052, kUnusedId = 2011;
  explicit CDealersList(QWidget* parent);
  // The link of control id, null for none.
  CHyperLink* Link(int id) const;
  int LinkCount() const { return int(m_links.size()); }

 private:
  std::vector<std::pair<int, CHyperLink*>> m_links;
};

class CDealersDlg final : public CDialog {
 public:
  static constexpr int IDC_NOTE = 1152, IDC_HOST = 1214, IDC_SCROLL = 1215;
  // Scroll steps in pixels.
  static constexpr int kLineStep = 4, kPageStep = 100;

  explicit CDealersDlg(QWidget* parent);
  CDealersList* Panel() const { return m_pPanel; }
  QScrollBar* ScrollBar() const { return m_pScroll; }
  // A scroll-bar request: a line or a page up or down, or a thumb position (QAbstractSlider
  // actions); the panel is moved to the new position.
  void Scroll(int action, int thumb = 0);

 protected:
  bool OnInitDialog() override;

 private:
  void PlacePanel(int position);

  QWidget* m_pHost;
  CDealersList* m_pPanel;
  QScrollBar* m_pScroll;
};

}  // namespace vuvoze

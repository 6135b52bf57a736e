#pragma once
// The strip of page thumbnails beside the image view: one thumbnail per page of the document,
// captioned "name, p. N" (the bare name for a file of one page), the current page marked; a
// click on a thumbnail chooses its page.

#include <QScrollArea>
#include <QString>
#include <functional>
#include <vector>

class QLabel;

namespace vuvoze {

class CImageDoc;
class CPageThumbnail;

// The caption of page index (from 0) of a file of count pages.
QString PageCaption(const QString& name, int index, int count);

class CPageStrip : public QScrollArea {
 public:
  explicit CPageStrip(QWidget* parent = nullptr);

  // Shows every page of the document anew.
  void SetPages(const CImageDoc& doc);
  // Draws one page's thumbnail again (after an edit of that page).
  void UpdatePage(const CImageDoc& doc, int index);
  // Marks the current page.
  void SetCurrent(int index);

  int Count() const { return int(m_items.size()); }
  QString Caption(int index) const;
  CPageThumbnail* Thumbnail(int index) const;
  int Current() const { return m_nCurrent; }
  // A click on thumbnail index.
  void Choose(int index);

  // Told the page chosen by a click.
  std::function<void(int)> onPageChosen;

 private:
  struct Item {
    QWidget* box;
    CPageThumbnail* thumb;
    QLabel* caption;
  };
  std::vector<Item> m_items;
  QWidget* m_pList;
  int m_nCurrent = -1;
};

}  // namespace vuvoze

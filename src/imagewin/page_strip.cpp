/*
 * Builds one clickable box per document page and reports clicks through onPageChosen. SetPages
 * drops the old boxes, makes new ones in page order and ends in SetCurrent, so an index into
 * m_items is also the page index. UpdatePage relies on that match, so SetPages has to run again
 * after pages are added or removed. A click goes from CStripItem to Choose and on to the callback;
 * the mark moves when SetCurrent is called.
 */
#include "imagewin/page_strip.h"

#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "imagewin/image_doc.h"
#include "imagewin/page_thumbnail.h"

namespace vuvoze {
namespace {

// Size of a thumbnail in the strip, in pixels (a page's proportions at about 1:25 of A4).
constexpr int kThumbWidth = 96;
constexpr int kThumbHeight = 128;
// 136 pixels in all: the margins of the list and of a box take 12 of the extra 40, which leaves 28
// for the scroll bar and the frame.
constexpr int kStripWidth = kThumbWidth + 40;

// One page in the strip: its thumbnail over its caption; a click chooses it.
class CStripItem final : public QFrame {
 public:
  CStripItem(CPageStrip* strip, int index) : QFrame(strip), m_strip(strip), m_index(index) {
    setAutoFillBackground(true);
  }

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) m_strip->Choose(m_index);
  }

 private:
  CPageStrip* m_strip;
  int m_index;
};

}  // namespace

QString PageCaption(const QString& name, int index, int count) {
  return count <= 1 ? name : QString("%1, p. %2").arg(name).arg(index + 1);
}

CPageStrip::CPageStrip(QWidget* parent) : QScrollArea(parent), m_pList(new QWidget(this)) {
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFixedWidth(kStripWidth);
  auto* layout = new QVBoxLayout(m_pList);
  layout->setContentsMargins(4, 4, 4, 4);
  // The stretch stays last and takes up spare height, so a few thumbnails stand at the top;
  // SetPages inserts in front of it.
  layout->addStretch(1);
  setWidget(m_pList);
}

void CPageStrip::SetPages(const CImageDoc& doc) {
  // Deleting a box also deletes its children, the thumbnail and the caption, and takes it out of
  // the layout.
  for (Item& item : m_items) delete item.box;
  m_items.clear();
  auto* layout = static_cast<QVBoxLayout*>(m_pList->layout());
  const QString name = QString::fromStdString(doc.GetTitle());
  for (int i = 0; i < doc.GetPageCount(); ++i) {
    auto* box = new CStripItem(this, i);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(2, 2, 2, 2);
    auto* thumb = new CPageThumbnail(box);
    thumb->setFrameStyle(QFrame::NoFrame);
    thumb->setFixedSize(kThumbWidth, kThumbHeight);
    // Lets a click on the picture fall through to the CStripItem, which handles the press.
    thumb->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* caption = new QLabel(PageCaption(name, i, doc.GetPageCount()), box);
    caption->setAlignment(Qt::AlignCenter);
    caption->setWordWrap(true);
    column->addWidget(thumb, 0, Qt::AlignHCenter);
    column->addWidget(caption);
    layout->insertWidget(layout->count() - 1, box);
    m_items.push_back({box, thumb, caption});
    thumb->ShowEngineImage(doc.GetPage(i));
  }
  m_nCurrent = -1;
  SetCurrent(doc.GetCurrentPageIndex());
}

void CPageStrip::UpdatePage(const CImageDoc& doc, int index) {
  if (index < 0 || index >= Count()) return;
  m_items[size_t(index)].thumb->ShowEngineImage(doc.GetPage(index));
}

void CPageStrip::SetCurrent(int index) {
  // An index out of range, such as -1, unmarks every box and scrolls nowhere.
  m_nCurrent = index;
  // The current page stands on the highlight colour, the others on the strip's own.
  for (size_t i = 0; i < m_items.size(); ++i) {
    const bool current = int(i) == index;
    QPalette box = palette();
    box.setColor(QPalette::Window, palette().color(current ? QPalette::Highlight : QPalette::Window));
    m_items[i].box->setPalette(box);
    QPalette text = palette();
    text.setColor(QPalette::WindowText, palette().color(current ? QPalette::HighlightedText : QPalette::WindowText));
    m_items[i].caption->setPalette(text);
  }
  if (index >= 0 && index < Count()) ensureWidgetVisible(m_items[size_t(index)].box);
}

QString CPageStrip::Caption(int index) const {
  return index >= 0 && index < Count() ? m_items[size_t(index)].caption->text() : QString();
}

CPageThumbnail* CPageStrip::Thumbnail(int index) const {
  return index >= 0 && index < Count() ? m_items[size_t(index)].thumb : nullptr;
}

void CPageStrip::Choose(int index) {
  if (onPageChosen) onPageChosen(index);
}

}  // namespace vuvoze

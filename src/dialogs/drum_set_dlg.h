#pragma once
// The Drum Set dialog (102): a picture of a drum staff of 25 positions between two columns of
// the 47 General MIDI percussion names (keys 35 to 81), with a line from each position to the
// key it plays. A link is made by dragging from a position to a key or from a key to a
// position, removed by a right click on the position; Shift+click sounds what is under the
// pointer. OK hands back the edited map (asking first when a position has no key).

#include <QImage>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "midi/drum_map.h"
#include "platform/gui/dialog.h"

namespace vuvoze {

class CInstrumentNames;

// A key or a staff position on the canvas: what is drawn and hit.
struct DrumSetItem {
  enum Kind { kKey = 0, kStaff = 1 };
  QRect rect;
  int value = 0;  // a key item's key; a staff item's assigned key (0 none)
  int index = 0;  // in its list
  Kind kind = kKey;
  QPoint first;
  QPoint second{-1, -1};  // (-1, -1): no second anchor
};

// Sounds or silences a percussion key (channel 10) while the user Shift+clicks.
using DrumPreview = std::function<void(int key, bool on)>;

class CDrumSetCanvas : public QWidget {
 public:
  static constexpr int kWidth = 460;
  static constexpr int kHeight = 400;
  static constexpr int kStaffWidth = 135;
  static constexpr int kStaffHeight = 376;
  static constexpr int kFirstKey = 35;
  static constexpr int kLastKey = 81;
  static constexpr int kRow = 15;

  CDrumSetCanvas(const uint8_t* map, const CInstrumentNames& names, DrumPreview preview, QWidget* parent);

  const std::array<uint8_t, kDrumMapPositions>& Map() const { return m_map; }
  void SetMap(const uint8_t* map);
  const std::vector<DrumSetItem>& KeyItems() const { return m_keys; }
  const std::vector<DrumSetItem>& StaffItems() const { return m_staff; }
  // The item under a point, null for none.
  const DrumSetItem* ItemAt(QPoint p) const;
  // The pair of anchors of two items closest to each other horizontally.
  static std::pair<QPoint, QPoint> NearestAnchors(const DrumSetItem& a, const DrumSetItem& b);
  bool Dragging() const { return m_bDragging; }
  // The picture as the screen shows it.
  QImage Render();

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;

 private:
  void BuildItems();
  void DrawStatic(QPainter& p);
  void DrawLinks(QPainter& p);
  void DrawItem(QPainter& p, const DrumSetItem& item, bool highlight);
  const DrumSetItem* KeyItem(int key) const;
  void CancelDrag();
  void Sound(QPoint p);
  void StopSound();

  std::array<uint8_t, kDrumMapPositions> m_map{};
  std::vector<DrumSetItem> m_keys, m_staff;
  std::vector<QString> m_names;  // of keys 35 to 81
  DrumPreview m_preview;
  QImage m_staffPicture;
  QImage m_static;  // background, staff picture and key names, drawn once
  QRect m_staffPlace;
  bool m_bDragging = false;
  const DrumSetItem* m_pFirst = nullptr;
  const DrumSetItem* m_pSecond = nullptr;
  int m_nSounding = 0;
};

class CDrumSetDlg : public CDialog {
 public:
  static constexpr int IDC_HINT = 1090;
  static constexpr int IDC_CANVAS = 1088;
  static constexpr int IDC_DEFAULT = 1024;

  // map: the 25 bytes to start from (first byte 0xFF: the General MIDI keys).
  CDrumSetDlg(const uint8_t* map, const CInstrumentNames& names, DrumPreview preview, QWidget* parent = nullptr);

  // The edited map (the caller stores it and rebuilds the score's sequence).
  void GetDrumMap(uint8_t* map) const;
  CDrumSetCanvas& Canvas() const { return *m_pCanvas; }
  void OnDefault();

 protected:
  void OnOK() override;

 private:
  CDrumSetCanvas* m_pCanvas;
};

// The picture of the drum staff: 25 positions of 15 pixels, the five lines of the staff on
// positions 8 to 16, short ledger lines on the even positions above and below.
QImage DrumStaffPicture();

}  // namespace vuvoze

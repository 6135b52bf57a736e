#pragma once
// The small controls of the playback console: the picture cache they share, the picture
// buttons (transport buttons and the strips' lock, mute and solo switches), the numbered
// colour box at the start of a strip, the drawn scroll bar that serves as every slider of
// the console (and its scaled variant for the song position), and the drop-down list whose
// popup opens with the chosen item lying over the closed control.
//
// Each control reports to its owner through a callback carrying the codes a standard
// control would send (scroll codes, kComboSelChange), so the console's logic reads like a
// dialog's and tests drive it without a mouse.

#include <QCursor>
#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QListWidget;

namespace vuvoze {

// Picture ids of the console (their looks come from the icon theme).
constexpr uint16_t kPicToggleOff = 20815;
constexpr uint16_t kPicToggleOn = 20814;
constexpr uint16_t kPicMuteOff = 20815;
constexpr uint16_t kPicRewind = 20792;
constexpr uint16_t kPicRewindDown = 20793;
constexpr uint16_t kPicStop = 20800;
constexpr uint16_t kPicStopOn = 20801;
constexpr uint16_t kPicPlay = 20794;
constexpr uint16_t kPicPlaying = 20795;
constexpr uint16_t kPicPaused = 20798;
constexpr uint16_t kPicRecord = 20805;
constexpr uint16_t kPicRecordOn = 20806;
constexpr uint16_t kPicUnroll = 148;
// Switch pictures of the strips by what they switch.
constexpr uint16_t kPicMute = 21001;
constexpr uint16_t kPicSolo = 21002;
constexpr uint16_t kPicLock = 21003;
// The pointer over a combo's label and over a strip's colour box.
constexpr uint16_t kConsoleCursor = 219;

// Scroll codes a console slider reports (those of a standard scroll bar).
constexpr int kScrollLineLeft = 0;
constexpr int kScrollLineRight = 1;
constexpr int kScrollPageLeft = 2;
constexpr int kScrollPageRight = 3;
constexpr int kScrollThumbPosition = 4;
constexpr int kScrollThumbTrack = 5;
constexpr int kScrollLeft = 6;
constexpr int kScrollRight = 7;
constexpr int kScrollEnd = 8;
// Selection change of a drop-down list.
constexpr int kComboSelChange = 1;

// Loads each console picture and cursor once for every control that shows it; the pictures
// stay valid while the cache lives (the console owns it).
class CControlImageCache {
 public:
  // The picture of id, null when the id has none (tried again on the next call); size is
  // filled when asked.
  const QPixmap* GetBitmap(uint16_t id, QSize* size = nullptr);
  const QCursor* GetCursor(uint16_t id);
  // Pictures come from a loader (tests give their own); the default asks the icon theme.
  using Loader = std::function<QPixmap(uint16_t id)>;
  void SetLoader(Loader loader) { m_loader = std::move(loader); }
  static QPixmap ThemePicture(uint16_t id);

 private:
  std::map<uint16_t, QPixmap> m_bitmaps;
  std::map<uint16_t, QCursor> m_cursors;
  Loader m_loader;
  int m_nLoads = 0;
};

// A push button drawn from pictures: three states (0-2), each with a normal and a pressed
// picture, and a disabled picture per state (state 0's when a state has none).
class CVQBitmapButton : public QPushButton {
 public:
  CVQBitmapButton(int id, QWidget* parent);
  int Id() const { return m_nId; }
  void SetId(int id) { m_nId = id; }
  // Pictures of the cache: normal and pressed of states 0, 1, 2 (0 = none for the last
  // four). True when every one asked for was found.
  bool SetBitmaps(CControlImageCache& cache, uint16_t n0, uint16_t p0, uint16_t n1 = 0, uint16_t p1 = 0,
                  uint16_t n2 = 0, uint16_t p2 = 0);
  bool SetDisabledBitmaps(CControlImageCache& cache, uint16_t d0, uint16_t d1 = 0, uint16_t d2 = 0);
  // Ignored out of 0-2 or unchanged.
  void SetState(int state);
  int State() const { return m_nState; }
  // The picture drawn now (null: none).
  const QPixmap* CurrentPicture() const;

 protected:
  void paintEvent(QPaintEvent* e) override;
  // A double click counts as a second click.
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  virtual bool Pressed() const { return isDown(); }

  int m_nId;
  const QPixmap* m_normal[3] = {};
  const QPixmap* m_pressed[3] = {};
  const QPixmap* m_disabled[3] = {};
  int m_nState = 0;
};

// A two-state picture button: every click flips it (a double click flips it twice).
class CVQToggleButton : public CVQBitmapButton {
 public:
  CVQToggleButton(int id, QWidget* parent);
  void SetCheck(bool checked);
  bool GetCheck() const { return m_bChecked; }
  // Flips and tells the owner (as a click of the button).
  void Toggle();
  std::function<void()> onClicked;

 protected:
  bool Pressed() const override { return m_bChecked; }
  void mousePressEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  bool m_bChecked = false;
};

// The coloured number box of a strip: number + 1 as "%2d" (no text for a negative number),
// on the colour, in black or white, whichever contrasts.
class CVQColorLabel : public QLabel {
 public:
  CVQColorLabel(int number, uint32_t colorRef, QWidget* parent);
  void SetColor(uint32_t colorRef);
  QColor Background() const { return m_background; }
  QColor TextColor() const { return m_text; }
  // Black when red + 2 x green + blue exceeds 384, else white.
  static QColor ContrastText(const QColor& background);
  static QString NumberText(int number);
  std::function<void()> onClicked;

 protected:
  void mousePressEvent(QMouseEvent* e) override;

 private:
  QColor m_background;
  QColor m_text;
};

// Auto-repeat of a held mouse button: repeats after 7 ticks, then 3, then every tick, while
// the pointer stays inside; ticks come from a 5 ms timer.
class CAutoRepeat {
 public:
  virtual ~CAutoRepeat() = default;
  void Start();
  void Stop();
  // One timer tick.
  void OnTick();
  void SetPointerInside(bool inside) { m_bPointerInside = inside; }
  bool IsActive() const { return m_bActive; }
  static constexpr int kFirstInterval = 7;
  static constexpr int kTickMs = 5;

 protected:
  virtual void OnRepeat() = 0;
  virtual void StartTimer() {}
  virtual void StopTimer() {}

 private:
  int m_nTickCount = 0;
  int m_nRepeatCount = 0;
  int m_nSinceRepeat = 0;
  int m_nInterval = kFirstInterval;
  bool m_bPointerInside = true;
  bool m_bActive = false;
};

// The drawn scroll bar: range and position as a standard scroll bar keeps them; the thumb
// is dragged, a press beside it steps (and repeats while held); the owner hears scroll codes
// and sets the position itself.
class CVQScrollBar : public QWidget, public CAutoRepeat {
 public:
  // vertical: a bar standing upright (the popup list's).
  CVQScrollBar(int id, bool vertical, QWidget* parent);
  int Id() const { return m_nId; }
  void SetId(int id) { m_nId = id; }
  // The area the thumb travels in (client coordinates) and the thumb's length along it; its
  // distances from the two ends stay as the control is resized.
  void SetTravel(const QRect& travel, int thumbLength);
  // The same by the distances of the travel from the control's ends.
  void SetTravelInsets(int start, int end, int thumbLength);
  void SetScrollRange(int min, int max, bool redraw = false);
  void GetScrollRange(int* min, int* max) const;
  int GetScrollPos() const { return m_nPos; }
  // The previous position.
  int SetScrollPos(int pos, bool redraw = true);
  // The fill under the drawing.
  void SetBackground(const QColor& color);
  QRect ThumbRect() const { return m_thumb; }
  // Where the thumb starts for a position, and the position for a thumb start.
  int ThumbFromPos(int pos) const;
  int PosFromThumb(int start) const;
  bool IsDragging() const { return m_bDragging; }

  // Mouse at a coordinate along the bar (tests call these directly).
  void Press(int along);
  void Move(int along);
  void Release(int along);

  // code, position
  std::function<void(int, int)> onScroll;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void changeEvent(QEvent* e) override;
  void OnRepeat() override;
  void StartTimer() override { m_timer.start(); }
  void StopTimer() override { m_timer.stop(); }
  void Notify(int code, int pos);
  int Along(const QPoint& p) const { return m_bVertical ? p.y() : p.x(); }
  void PlaceThumb();

  int m_nId;
  bool m_bVertical;
  int m_nMin = 0, m_nMax = 100, m_nPos = 0;
  QRect m_travel;
  int m_nInsetStart = 0, m_nInsetEnd = 0;
  int m_nThumbLength = 9;
  QRect m_thumb;
  int m_nDragOffset = 0;
  int m_nLastReported = 0;
  bool m_bDragging = false;
  bool m_bTowardMin = false;
  int m_nPointer = 0;
  QColor m_background;
  QTimer m_timer;
};

// A scroll bar over a range too large for 16 bits: range and position are halved until the
// maximum fits in 32767.
class CVQScaledScrollBar : public CVQScrollBar {
 public:
  using CVQScrollBar::CVQScrollBar;
  void SetRange(int32_t min, int32_t max, bool redraw = false);
  int32_t SetPos(int32_t pos, bool redraw = true);
  void GetRange(int32_t* min, int32_t* max) const;
  int32_t GetPos() const { return GetScrollPos() << m_nShift; }
  int Shift() const { return m_nShift; }

 private:
  int m_nShift = 0;
};

class CVQComboBox;

// Where the popup of a drop-down list goes: computed from the closed control's rectangle
// (screen coordinates), the work area and the list's state.
struct ComboPopupPlacement {
  QRect popup;     // the popup window
  QRect list;      // the list inside it
  int topIndex;    // the first item shown
  bool scrollBar;  // shown
  bool buttons;    // arrow buttons shown
};
struct ComboPopupMetrics {
  int itemHeight = 14;
  int visibleItems = 9;
  int buttonHeight = 12;
  int scrollBarWidth = 11;
  bool hasButtons = false;
  bool hasScrollBar = true;
};
ComboPopupPlacement PlaceComboPopup(const QRect& combo, int count, int selection, const QRect& workArea,
                                    const ComboPopupMetrics& metrics);

// The drop-down list of the console: a flat label shows the chosen item; a click opens a
// borderless popup list placed so that the chosen item lies over the label. Choosing an item
// closes the popup and tells the owner kComboSelChange (also when the same item is chosen);
// Escape or leaving the popup keeps the old choice.
class CVQComboBox : public QWidget {
 public:
  CVQComboBox(int id, QWidget* parent);
  ~CVQComboBox() override;
  int Id() const { return m_nId; }
  void SetId(int id) { m_nId = id; }

  int GetCount() const;
  int GetCurSel() const { return m_nSel; }
  // The item's text in the label; -1 when out of range.
  int SetCurSel(int index);
  int AddString(const QString& text, intptr_t data = 0);
  intptr_t GetItemData(int index) const;
  QString GetItemText(int index) const;
  void ResetContent();
  // Copies another combo's items and selection.
  void CopyItemsFrom(const CVQComboBox& other);
  void SetTextAlign(Qt::Alignment align);
  void SetLabelBackground(const QColor& color);

  // Opens the popup over the control (placed by PlaceComboPopup).
  // Escape, or a click outside it, closes the popup without a choice.
  void ShowPopup();
  bool IsPopupShown() const;
  // The user chose item index in the popup: selects it, closes, and tells the owner.
  void ChooseFromPopup(int index);
  QWidget* Popup() const;
  QListWidget* PopupList() const;

  // code (kComboSelChange)
  std::function<void(int)> onCommand;

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  friend class CVQComboPopup;
  int m_nId;
  QLabel* m_pLabel;
  std::vector<std::pair<QString, intptr_t>> m_items;
  int m_nSel = -1;
  std::unique_ptr<class CVQComboPopup> m_pPopup;
};

}  // namespace vuvoze

#pragma once
// A small modeless window that shows a picture, a Close button and a check box that asks not
// to show the window again; the picture may hold hot areas that act as buttons.
//
// CHotSpotPicture: a picture with rectangular hot areas. The mouse over an area draws it
// raised, a press sinks it, and a release over the area it went down on tells the owner the
// area's notify code. An area can also be lit from the keyboard (LightKey), which sinks it
// whatever the mouse does.
//
// CNoticeWnd: the window around such a picture; Close and Escape hide it (keeping the check
// box's state) and do not destroy it. Keys and commands given while it has the focus are
// first offered to the owner's key routing (SetKeyRouting), so that a modeless window does
// not swallow the program's keys.

#include <QDialog>
#include <QImage>
#include <QString>
#include <functional>
#include <vector>

class QCheckBox;
class QPushButton;

namespace vuvoze {

struct HotArea {
  QRect rect;  // in the picture's pixels (right and bottom included, as QRect keeps them)
  int code = 0;
  int key = 0;        // the key that lights it (a virtual-key code)
  bool ctrl = false;  // the key counts with Ctrl held
};

class CHotSpotPicture : public QWidget {
 public:
  explicit CHotSpotPicture(QWidget* parent = nullptr);

  // The picture shown; the control takes its size.
  void LoadPicture(const QImage& picture);
  const QImage& Picture() const { return m_picture; }
  // Appends an area (left, top inclusive; right, bottom exclusive).
  void AddArea(int left, int top, int right, int bottom, int code, int key, bool ctrl);
  const std::vector<HotArea>& Areas() const { return m_areas; }
  // The first area holding the point, -1 when none.
  int HitTest(QPoint point) const;
  // The first area of the key with that Ctrl state, -1 when none.
  int FindKey(int key, bool ctrl) const;
  // Lights (on) or clears (off) the area of a key.
  void LightKey(int key, bool ctrl, bool on);
  int PressedArea() const { return m_nPressed; }
  int HoverArea() const { return m_nHover; }
  int LitArea() const { return m_nLit; }
  bool Inside() const { return m_bInside; }
  // Called with an area's code when the button is released over the area it went down on.
  void SetNotify(std::function<void(int code)> notify) { m_notify = std::move(notify); }
  // The picture as drawn now (the pressed or lit area sunk, the hovered one raised).
  QImage Render() const;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void leaveEvent(QEvent* e) override;

 private:
  void SetHover(int area);

  QImage m_picture;
  std::vector<HotArea> m_areas;
  int m_nPressed = -1;
  int m_nHover = -1;
  int m_nLit = -1;
  bool m_bInside = false;
  std::function<void(int)> m_notify;
};

class CNoticeWnd : public QDialog {
 public:
  static constexpr int IDC_PICTURE = 1088, IDC_CHECK = 1040;

  explicit CNoticeWnd(QWidget* parent);
  // Loads the caption's and the check box's strings and takes the picture; false (nothing
  // made) when a string or the picture is missing. The window is sized to the picture and
  // shown when show is set.
  bool Create(uint32_t captionId, uint32_t checkTextId, const QImage& picture, bool show);
  CHotSpotPicture* PictureControl() const { return m_pPicture; }
  QCheckBox* CheckBox() const { return m_pCheck; }
  QPushButton* CloseButton() const { return m_pClose; }
  // The check box as it was when the window was last closed.
  bool Checked() const { return m_bCheck; }
  // The owner's routing of keys and commands: true when it took the event.
  void SetKeyRouting(std::function<bool(QEvent*)> route) { m_route = std::move(route); }
  // Offers an event to the routing first, as every key of the window is.
  bool PreTranslateMessage(QEvent* e);

 protected:
  void reject() override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  CHotSpotPicture* m_pPicture;
  QCheckBox* m_pCheck;
  QPushButton* m_pClose;
  bool m_bCheck = false;
  std::function<bool(QEvent*)> m_route;
};

}  // namespace vuvoze

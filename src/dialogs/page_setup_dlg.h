#pragma once
// The Page Setup dialog (131): paper type, orientation, page size and margins in inches, a
// preview of the page whose margin lines can be dragged, and, for a score, the scope of the
// change, the first system's indent and stepping through the score's pages.

#include <QWidget>

#include "platform/core/geometry.h"
#include "platform/gui/dialog.h"
#include "structure/score_dialogs.h"

namespace vuvoze {

// A page drawn with its margin lines, scaled into the control.
class CPageLayoutPreview : public QWidget {
 public:
  explicit CPageLayoutPreview(QWidget* parent = nullptr);
  // The page's size and margins (left, top, right, bottom) in one unit, and whether the
  // control's background and the page's shadow are drawn; repaints.
  void SetLayout(int width, int height, const Rect& margins, bool shaded);
  // The page's rectangle in the control's client area and the scale from page units.
  QRect GetPageRect(const QRect& client, double* scale) const;
  // A point of the control in page units.
  QPoint ClientToPage(const QPoint& p) const;

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  int m_nWidth = 0, m_nHeight = 0;
  Rect m_margins{};
  bool m_bShaded = false;
};

class CPageSetupDlg : public CDialog {
 public:
  // Works on a copy of data.m_fmtInitial; on OK data takes the result, the scope and the
  // indent.
  explicit CPageSetupDlg(PageSetupData& data, QWidget* parent = nullptr);

  // What the controls do, callable without showing the dialog.
  void OnPaperType(int index);
  void OnOrientation(int index);
  // A length typed into edit id (1152-1157).
  void OnEditChanged(int id);
  // One step of spin id (1168-1173): the edit's tenths of an inch moved by step.
  void OnSpinStep(int id, int step);
  void OnRestore();
  void OnPageBack();
  void OnPageForward();
  // The mouse over the preview at p (the control's coordinates); button: left button held.
  void OnPreviewMouseMove(const QPoint& p, bool button);
  void OnPreviewPress(const QPoint& p);
  void OnPreviewRelease(bool inside);

  const PageFormat& Working() const { return m_fmt; }
  int Hit() const { return m_nHit; }
  CPageLayoutPreview* Preview() const { return m_pPreview; }

 protected:
  // False, after a message naming the range the refused margin may take, when two opposite
  // margins leave the music less than an inch of the page, or one exceeds 16 inches.
  bool CheckMargins();
  void OnOK() override;

 private:
  void LoadWorkingCopy();
  void ShowLength(int editId);
  void ShowAll();
  void AfterChange(bool resized);
  void UpdatePreview();
  void EnableCustomSize();
  void UpdateNavigation();
  int16_t& Length(int editId);

  PageSetupData& m_data;
  PageFormat m_fmt{};
  CPageLayoutPreview* m_pPreview = nullptr;
  int m_nHit = 0;
  bool m_bCaptured = false;
  bool m_bWriting = false;  // the dialog itself writes an edit: its change is not a typed value
};

}  // namespace vuvoze

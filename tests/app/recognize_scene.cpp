#include "app/recognize_scene.h"

#include <QApplication>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

#include "app/app.h"
#include "app/mainframe.h"
#include "images/image_files.h"
#include "pagegen/pagegen.h"
#include "platform/core/ui_recorder.h"
#include "recognition/driver/recog_page_list.h"
#include "recognition/gui/begin_recognition_dlg.h"
#include "recognition/gui/report_dialogs.h"
#include "view/emf_view.h"

namespace vuvoze::test {

namespace {
constexpr uint32_t ID_FILE_OPEN = 57601;
constexpr uint32_t ID_FILE_RECOGNIZE = 32863;
constexpr int kPollMs = 20;
}  // namespace

std::filesystem::path WriteRecognizeScenePage(const std::filesystem::path& folder) {
  const pagegen::Page page = pagegen::MakePage(pagegen::ParseRecipe(kRecognizeScenePage));
  const std::filesystem::path path = folder / "prelude.tif";
  const EngineImage* pages[] = {page.image.get()};
  return SaveImages(path, pages, kFormatTiffG4) == 0 ? path : std::filesystem::path();
}

QImage RecognizeThroughTheMenus(CNoteweaveApp& app, ScriptedUi& ui, const std::filesystem::path& page,
                                std::string* why, AfterRecognition* after) {
  CMainFrame* frame = app.m_pMainFrame;
  if (!frame) return *why = "no main window", QImage();
  frame->showNormal();
  frame->resize(kRecognizeSceneWidth, kRecognizeSceneHeight);

  // File > Open shows the page in the image window.
  ui.AnswerFiles({page.string()});
  frame->route(ID_FILE_OPEN);
  if (app.CountOpenDocuments(kMaskImage) != 1) return *why = "the page did not open", QImage();

  // File > Recognize: the Begin Recognition dialog lists the page open in the image window;
  // the user begins.
  bool dialogSeen = false, offered = false;
  QTimer poll;
  poll.setInterval(kPollMs);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* dlg = dynamic_cast<CBeginRecognitionDlg*>(QApplication::activeModalWidget());
    if (!dlg) return;
    poll.stop();
    dialogSeen = true;
    offered = dlg->RowCount() == 1 && dlg->RowItem(0) && dlg->RowItem(0)->m_strPath == page.string();
    dlg->Item<QPushButton>(IDC_OK)->click();
  });
  // The image window's own File menu offers it, enabled.
  QAction* recognize = frame->FindMenuAction(ID_FILE_RECOGNIZE);
  if (!recognize) return *why = "the image window's menu has no File > Recognize", QImage();
  CCmdUI state(ID_FILE_RECOGNIZE);
  if (!frame->RouteUpdate(ID_FILE_RECOGNIZE, state) || !state.m_bEnabled)
    return *why = "File > Recognize is disabled", QImage();
  // The score then asks whether to unify its signatures (when they disagree) and shows its
  // System Report: both are read and cancelled.
  AfterRecognition seen;
  QTimer reports;
  reports.setInterval(kPollMs);
  QObject::connect(&reports, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* unify = dynamic_cast<CUnifyAfterRecogDlg*>(modal)) {
      seen.unifyAsked = true;
      unify->Item<QPushButton>(IDC_CANCEL)->click();
    } else if (auto* report = dynamic_cast<CSystemReportDlg*>(modal)) {
      seen.report = report->m_strReport.toStdString();
      report->Item<QPushButton>(IDC_CANCEL)->click();
    }
  });
  reports.start();
  poll.start();
  recognize->trigger();
  poll.stop();
  if (!dialogSeen) return *why = "the Begin Recognition dialog did not come", QImage();
  if (!offered) return *why = "the Begin Recognition dialog did not list the open page", QImage();
  auto* view = dynamic_cast<CEMFView*>(frame->GetActiveView());
  if (!view) return *why = "no score window after recognition", QImage();
  for (int i = 0; i < 10; ++i) QApplication::processEvents();
  reports.stop();
  if (after) *after = seen;
  // The drawing of each pane without the scroll bars, whose page buttons follow the mouse: the
  // scanned page above, the score below.
  auto drawing = [](CEMFView* pane) {
    const int w = pane->width() - (pane->VerticalBar()->isVisible() ? pane->VerticalBar()->width() : 0);
    const int h = pane->height() - (pane->HorizontalBar()->isVisible() ? pane->HorizontalBar()->height() : 0);
    return pane->grab(QRect(0, 0, w, h)).toImage().convertToFormat(QImage::Format_RGB32);
  };
  CEMFView* image = view->GetPartnerPane();
  if (image == view) return *why = "the score window shows no scanned page", QImage();
  const QImage above = drawing(image), below = drawing(view);
  QImage both(std::max(above.width(), below.width()), above.height() + below.height(), QImage::Format_RGB32);
  both.fill(Qt::black);
  QPainter p(&both);
  p.drawImage(0, 0, above);
  p.drawImage(0, above.height(), below);
  p.end();
  return both;
}

}  // namespace vuvoze::test

/*
 * Builds the list of page images to recognise and moves it into m_list when the user presses OK.
 * Rows are held twice, as texts in m_pRows and as page or group items in m_items, and an index
 * must mean the same row in both, so changes go through InsertRow, TakeRow, SwapRows and
 * DestroyRows. Insertions and removals run with the list's signals blocked, and the handlers
 * refresh the preview and buttons afterwards. New files pass through AddPagesOf, which checks them
 * before a row appears. The options come from m_pBlock in OnInitDialog and return to it through
 * StoreOptions on OK and Cancel.
 */
#include "recognition/gui/begin_recognition_dlg.h"

#include <unistd.h>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

#include "images/ghostscript_converter.h"
#include "images/image_file_pages.h"
#include "images/image_files.h"
#include "imagewin/page_scanner.h"
#include "imagewin/page_thumbnail.h"
#include "platform/core/count_text.h"
#include "platform/core/files.h"
#include "platform/core/resources.h"
#include "platform/core/ui.h"
#include "recognition/driver/recog_options.h"
#include "store/store_limits.h"
#include "recognition/driver/recog_page_list.h"
#include "recognition/gui/part_name_dlg.h"
#include "recognition/gui/recog_option_controls.h"

namespace vuvoze {

namespace {

constexpr uint32_t kStrPreviewTab = 63030;
constexpr uint32_t kStrOptionsTab = 63031;
constexpr uint32_t kStrPdfFailed = 63044;  // "PDF to Tiff conversion failed."
// Files Add Files refused: the count, then a line for each ("file: reason.").
constexpr uint32_t kStrFileNotAdded = 24869;
constexpr uint32_t kStrFilesNotAdded = 24870;
constexpr uint32_t kStrSelectFolder = 24621;
constexpr uint32_t kStrSaveFailed = 61698;  // "Failed to save document."
// Longest path a dropped file may have.
constexpr size_t kMaxDroppedPath = 260;
// Bits that ClassifyRows combines: 0 for no rows, 3 for a mixture of groups and pages.
constexpr int kRowGroup = 1, kRowPage = 2;
// The Save As formats: uncompressed and CCITT Group 4 TIFF.
constexpr int kSaveUncompressed = kFormatTiffNoneAlt;
constexpr int kSaveGroup4 = kFormatTiffG4Alt;

bool HasPdfExtension(const std::string& path) {
  const std::string name = RecogFileName(path);
  const size_t dot = name.rfind('.');
  // A name whose only dot comes first, such as ".pdf", has no extension here.
  if (dot == std::string::npos || dot == 0) return false;
  QString ext = QString::fromStdString(name.substr(dot + 1));
  return ext.compare("pdf", Qt::CaseInsensitive) == 0;
}

// Tells which files were not added to the list and why; nothing when every file was.
void ReportFilesNotAdded(const std::vector<std::string>& lines) {
  if (lines.empty()) return;
  std::string list;
  for (const std::string& line : lines) list += "\n" + line;
  Ui().MessageBox(FormatCount(int64_t(lines.size()), kStrFileNotAdded, kStrFilesNotAdded, list), ProgramName(),
                  kMbOk | kMbIconWarning);
}

}  // namespace

// Keeps a .tif or .tiff ending in either case and replaces any other: "score.TIFF" stays,
// "score.png" and "score" both become "score.tif". Whatever follows the last dot counts as the
// extension, so "op.12" becomes "op.tif".
std::string PageListSaveTarget(const std::string& chosen) {
  std::filesystem::path p(chosen);
  const QString ext = QString::fromStdString(p.extension().string()).toLower();
  if (ext == ".tif" || ext == ".tiff") return chosen;
  p.replace_extension(".tif");
  return p.string();
}

// Writes the pages to a work file beside the target and renames it over the target at the end. A
// failure on the way therefore leaves an existing target as it was, which matters because the
// pages being saved may themselves be read from that file.
bool SavePagesAsTiff(const std::vector<CRecogPageItem*>& pages, const std::string& target, int format) {
  namespace fs = std::filesystem;
  if (pages.empty()) return false;
  fs::path folder = fs::path(target).parent_path();
  // A bare file name has no parent path; the work file then goes to the current folder.
  if (folder.empty()) folder = ".";
  fs::path work;
  std::error_code ec;
  // The descriptor only reserves the unique name. It is closed at once because SaveToFile is given
  // the path.
  const int fd = files::OpenUniqueFile(folder, ".NWT", ".TIF", work, ec);
  if (fd < 0) return false;
  ::close(fd);
  bool ok = true;
  int written = 0;
  for (CRecogPageItem* item : pages) {
    // A page already loaded is written as it is; another one is loaded for the while.
    const bool loaded = item->m_Image.HasImageBits();
    CPageImage& image = item->GetImage();
    // At this point written is the number of pages already saved, 0 for the first.
    ok = image.HasImageBits() && image.SaveToFile(work, format, written) == 0;
    // Only images loaded by this loop are released, so a long list does not pile up in memory and
    // images loaded earlier stay loaded.
    if (!loaded) image.Free();
    if (!ok) break;
    ++written;
  }
  // The work file replaces the target only when it reads back with every page.
  int count = 0;
  ok = ok && GetImageFilePageCount(work, &count) == 0 && count == written;
  if (ok) fs::rename(work, target, ec);
  // A failed rename is treated like a failed write: the work file is removed and false returned.
  if (!ok || ec) {
    fs::remove(work, ec);
    return false;
  }
  return true;
}

// Keeps a reference to the list and a pointer to the option block, so both must outlive the
// dialog. The ids given to AddItem are those the other methods use to find the controls.
CBeginRecognitionDlg::CBeginRecognitionDlg(CRecogPageList& list, uint8_t* block, QWidget* parent)
    : CDialog(parent), m_list(list), m_pBlock(block) {
  setWindowTitle("Begin Recognition");
  setAcceptDrops(true);
  m_pRows = new QListWidget(this);
  m_pRows->setSelectionMode(QAbstractItemView::ExtendedSelection);
  AddItem(IDC_PAGE_LIST, m_pRows);

  auto* buttonColumn = new QVBoxLayout;
  auto button = [&](int id, const char* text, void (CBeginRecognitionDlg::*handler)()) {
    auto* b = new QPushButton(text, this);
    AddItem(id, b);
    buttonColumn->addWidget(b);
    if (handler) QObject::connect(b, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
    return b;
  };
  button(IDC_ADD_FILES, "&Add Files to List...", &CBeginRecognitionDlg::OnAddFiles);
  button(IDC_REMOVE_FILES, "&Remove Files from List", &CBeginRecognitionDlg::OnRemoveFiles);
  button(IDC_MOVE_UP, "Move &Up", &CBeginRecognitionDlg::OnMoveUp);
  button(IDC_MOVE_DOWN, "Move &Down", &CBeginRecognitionDlg::OnMoveDown);
  // OnSaveAs returns bool and does not fit the handler type of the helper, so it is connected
  // separately.
  QPushButton* save = button(IDC_SAVE_AS, "&Save As...", nullptr);
  QObject::connect(save, &QPushButton::clicked, this, [this] { OnSaveAs(); });
  button(IDC_GROUP, "&Group to Score-Part...", &CBeginRecognitionDlg::OnGroupToPart);
  // Scanning and About stay hidden; their commands answer when the buttons are pressed.
  button(IDC_SCAN, "Sca&n", &CBeginRecognitionDlg::OnScan)->hide();
  button(IDC_ABOUT, "&About", &CBeginRecognitionDlg::OnAbout)->hide();
  buttonColumn->addStretch();

  auto* autoPreview = new QCheckBox("Auto Pre&view", this);
  AddItem(IDC_AUTO_PREVIEW, autoPreview);
  // Although hidden, the box still counts: UpdatePreview tests it and StoreOptions saves its
  // state.
  autoPreview->hide();
  QObject::connect(autoPreview, &QCheckBox::clicked, this, [this] { UpdatePreview(); });
  auto* scannerUi = new QCheckBox("Use Vuvoze's\nscanning interface", this);
  AddItem(IDC_SCANNER_INTERFACE, scannerUi);
  scannerUi->hide();

  auto* tabs = new QTabBar(this);
  AddItem(IDC_TABS, tabs);
  m_pPreview = new CPageThumbnail(this);
  m_pPreview->setMinimumSize(180, 240);
  AddItem(IDC_PREVIEW, m_pPreview);
  QWidget* options = CreateRecogOptionControls(this);
  // The two tabs' pages share one place, as large as the larger of them: choosing a tab
  // neither moves the dialog's buttons nor changes its size.
  m_pPages = new QStackedWidget(this);
  // The page order is fixed: OnInitDialog and OnTabChanged select 0 for the preview and 1 for the
  // options.
  m_pPages->addWidget(m_pPreview);
  m_pPages->addWidget(options);
  auto* right = new QVBoxLayout;
  right->addWidget(tabs);
  right->addWidget(m_pPages, 1);

  auto* top = new QHBoxLayout;
  top->addWidget(m_pRows, 2);
  top->addLayout(buttonColumn);
  top->addLayout(right, 2);

  QDialogButtonBox* buttons = CreateBeginButtons(this);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(buttons);

  QObject::connect(m_pRows, &QListWidget::itemSelectionChanged, this, [this] { UpdatePreview(); });
  // A double click shows the page whatever the auto preview box says and however many rows are
  // selected.
  QObject::connect(m_pRows, &QListWidget::itemDoubleClicked, this,
                   [this](QListWidgetItem* item) { ShowRowPage(m_pRows->row(item)); });
  QObject::connect(tabs, &QTabBar::currentChanged, this, [this](int tab) { OnTabChanged(tab); });
}

CBeginRecognitionDlg::~CBeginRecognitionDlg() = default;

bool CBeginRecognitionDlg::OnInitDialog() {
  Item<QCheckBox>(IDC_AUTO_PREVIEW)->setChecked(true);
  ExchangeRecogOptions(this, false, m_pBlock);
  UpdateListButtons();
  QTabBar* tabs = Item<QTabBar>(IDC_TABS);
  // Inserting tabs and choosing one would emit currentChanged and run OnTabChanged in the middle
  // of the setup. The options page is therefore brought up by hand below.
  const QSignalBlocker quiet(tabs);
  while (tabs->count() > 0) tabs->removeTab(0);
  tabs->insertTab(kPreviewTab, QString::fromStdString(LoadString(kStrPreviewTab)));
  tabs->insertTab(kOptionsTab, QString::fromStdString(LoadString(kStrOptionsTab)));
  tabs->setCurrentIndex(kOptionsTab);
  m_pPages->setCurrentIndex(1);
  m_pPreview->hide();
  ShowOptionControls(this, true, m_pBlock);
  UpdateOptionEnables(this);
  // The box offers the program's own interface, so it is the opposite of the scanner's setting;
  // OnScan inverts it again.
  Item<QCheckBox>(IDC_SCANNER_INTERFACE)->setChecked(!g_PageScanner.Get().UsesScannerInterface());
  // The pages the user has open are the ones most likely meant.
  AddImageFiles(m_offeredFiles);
  // The first Add Files dialog opens in the folder of the first offered file, even if that file
  // was refused.
  if (!m_offeredFiles.empty()) m_strFolder = std::filesystem::path(m_offeredFiles.front()).parent_path().string();
  UpdateListButtons();
  return true;
}

void CBeginRecognitionDlg::OnScan() {
  IPageScanner& scanner = g_PageScanner.Get();
  scanner.SetScannerInterface(!Item<QCheckBox>(IDC_SCANNER_INTERFACE)->isChecked());
  // The pages scanned are saved as one file, whose pages join the list.
  const std::string file = scanner.AcquireForPageList(this);
  // An empty name means there is no scanned file to add.
  if (!file.empty()) AddImageFile(file);
  UpdateListButtons();
}

void CBeginRecognitionDlg::OnAbout() {
  if (m_onAbout) m_onAbout();
}

int CBeginRecognitionDlg::RowCount() const { return m_pRows->count(); }

QString CBeginRecognitionDlg::RowText(int row) const {
  const QListWidgetItem* item = m_pRows->item(row);
  return item ? item->text() : QString();
}

// Null for a row outside the list, including the -1 that currentRow gives when there is no current
// row.
const CRecogPageItem* CBeginRecognitionDlg::RowItem(int row) const {
  return row >= 0 && row < int(m_items.size()) ? m_items[size_t(row)].get() : nullptr;
}

// Rows come in ascending order, and callers depend on it: front is the topmost row, back the
// lowest, and a reverse walk can remove rows safely by index. The result stops at
// kMaxSelectedRows.
std::vector<int> CBeginRecognitionDlg::SelectedRows() const {
  std::vector<int> rows;
  for (int i = 0; i < m_pRows->count() && int(rows.size()) < kMaxSelectedRows; ++i)
    if (m_pRows->item(i)->isSelected()) rows.push_back(i);
  return rows;
}

void CBeginRecognitionDlg::SelectRows(const std::vector<int>& rows) {
  // With signals blocked the preview is refreshed once at the end, not for every row selected.
  const QSignalBlocker quiet(m_pRows);
  m_pRows->clearSelection();
  for (int r : rows)
    if (QListWidgetItem* item = m_pRows->item(r)) item->setSelected(true);
  // NoUpdate moves the current row without disturbing the selection just made.
  if (!rows.empty() && m_pRows->item(rows.front())) m_pRows->setCurrentRow(rows.front(), QItemSelectionModel::NoUpdate);
  UpdatePreview();
}

std::vector<int> CBeginRecognitionDlg::AllRows() const {
  std::vector<int> rows(size_t(m_pRows->count()));
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = int(i);
  return rows;
}

// Two pages and a group give 3, so comparing the result with a single kind also rules out an empty
// set and a mixture.
int CBeginRecognitionDlg::ClassifyRows(const std::vector<int>& rows) const {
  int kinds = 0;
  for (int r : rows)
    if (const CRecogPageItem* item = RowItem(r)) kinds |= item->IsGroup() ? kRowGroup : kRowPage;
  return kinds;
}

// Puts text and item at the same index of both lists. Between the two insertions they disagree, so
// callers block the list's signals.
void CBeginRecognitionDlg::InsertRow(int at, const QString& text, std::unique_ptr<CRecogPageItem> item) {
  at = std::clamp(at, 0, int(m_items.size()));
  m_pRows->insertItem(at, text);
  m_items.insert(m_items.begin() + at, std::move(item));
}

// Places the row before the first one that sorts after it, ignoring case; equal texts keep their
// order of arrival. Adding "B.tif" to "a.tif", "C.tif" gives index 1. Rows the user has moved are
// not sorted again.
void CBeginRecognitionDlg::InsertSorted(const QString& text, std::unique_ptr<CRecogPageItem> item) {
  int at = 0;
  while (at < m_pRows->count() && QString::compare(m_pRows->item(at)->text(), text, Qt::CaseInsensitive) <= 0) ++at;
  InsertRow(at, text, std::move(item));
}

// Removes the row from both lists and passes ownership of its item to the caller; ignoring the
// result destroys the item. The row must exist.
std::unique_ptr<CRecogPageItem> CBeginRecognitionDlg::TakeRow(int row) {
  // takeItem only detaches the widget row, so it has to be deleted here.
  delete m_pRows->takeItem(row);
  std::unique_ptr<CRecogPageItem> item = std::move(m_items[size_t(row)]);
  m_items.erase(m_items.begin() + row);
  return item;
}

// Exchanges texts and items but not the selection, which stays at its old positions; the move
// handlers select the new ones afterwards.
void CBeginRecognitionDlg::SwapRows(int a, int b) {
  QListWidgetItem* ra = m_pRows->item(a);
  QListWidgetItem* rb = m_pRows->item(b);
  const QString text = ra->text();
  ra->setText(rb->text());
  rb->setText(text);
  std::swap(m_items[size_t(a)], m_items[size_t(b)]);
}

void CBeginRecognitionDlg::DestroyRows() {
  const QSignalBlocker quiet(m_pRows);
  m_pRows->clear();
  m_items.clear();
}

int CBeginRecognitionDlg::AddImageFile(const std::string& path) {
  std::string problem;
  const int count = AddPagesOf(path, &problem);
  if (count == 0) ReportFilesNotAdded({problem});
  return count;
}

// Tries every path and gathers the refusals into one message. Returns the paths that were added as
// they were given, so a PDF appears under its own name and not that of its converted file.
std::vector<std::string> CBeginRecognitionDlg::AddImageFiles(const std::vector<std::string>& paths) {
  std::vector<std::string> added, refused;
  for (const std::string& path : paths) {
    std::string problem;
    if (AddPagesOf(path, &problem) > 0)
      added.push_back(path);
    else
      refused.push_back(problem);
  }
  ReportFilesNotAdded(refused);
  return added;
}

// Adds either all pages of a file or none: the checks finish before the first row is inserted.
// Returns the number of pages, or 0 with the reason in problem.
int CBeginRecognitionDlg::AddPagesOf(const std::string& given, std::string* problem) {
  std::string path = given;
  if (HasPdfExtension(path)) {
    // From here on path is the converted file, and that is the file the new items refer to.
    path = ConvertPdfPages(path);
    if (path.empty()) {
      *problem = given + ": " + LoadString(kStrPdfFailed);
      return 0;
    }
  }
  // Every page is read as recognition will read it, so that a damaged page is refused here
  // with its reason rather than failing the run.
  int count = 0;
  std::string reason = PageFileProblem(path, kMaxPages, true, nullptr, &count);
  if (reason.empty() && count < 1) reason = "it holds no page";
  if (!reason.empty()) {
    *problem = path + ": " + reason + ".";
    return 0;
  }
  {
    // Blocked signals mean the buttons are not updated here; the callers see to that.
    const QSignalBlocker quiet(m_pRows);
    // Pages are numbered from 1; groups are created with page 0.
    for (int page = 1; page <= count; ++page) {
      auto item = std::make_unique<CRecogPageItem>(path, page);
      const QString text = QString::fromStdString(RecogPageRowText(*item, count));
      InsertSorted(text, std::move(item));
    }
  }
  return count;
}

void CBeginRecognitionDlg::OnAddFiles() {
  IUserInterface::FileRequest request;
  request.title = "Add Files to List";
  request.filters = "Image Files (*.tif *.pdf *.bmp);;All files (*)";
  // There are two filters, so the remembered index must be 0 or 1.
  request.filterIndex = std::clamp(m_nFileFilter, 0, 1);
  request.multiple = true;
  request.folder = m_strFolder;
  // Shift and Ctrl held: the user picks the folder to start in first.
  const Qt::KeyboardModifiers keys = QGuiApplication::queryKeyboardModifiers();
  if ((keys & Qt::ShiftModifier) && (keys & Qt::ControlModifier)) {
    IUserInterface::FileRequest folder;
    folder.title = LoadString(kStrSelectFolder);
    folder.folder = m_strFolder;
    const std::string chosen = Ui().AskFolder(folder);
    // If no folder is picked, the dialog still starts in the remembered one.
    if (!chosen.empty()) request.folder = chosen;
  }
  const std::vector<std::string> files = Ui().AskOpenFileNames(request);
  if (files.empty()) return;
  m_nFileFilter = request.filterIndex;
  // Only files that were really added are reported as recent.
  for (const std::string& f : AddImageFiles(files))
    if (m_onRecentFile) m_onRecentFile(f);
  m_strFolder = std::filesystem::path(files.front()).parent_path().string();
  UpdateListButtons();
}

void CBeginRecognitionDlg::OnRemoveFiles() {
  const std::vector<int> rows = SelectedRows();
  if (rows.empty()) return;
  {
    const QSignalBlocker quiet(m_pRows);
    // Working from the bottom up keeps the remaining indices valid while rows disappear.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) TakeRow(*it);
  }
  const int count = m_pRows->count();
  if (count > 0)
    SelectRows({std::min(rows.front(), count - 1)});
  else
    UpdatePreview();
}

void CBeginRecognitionDlg::OnMoveUp() {
  std::vector<int> selected;
  for (int r : SelectedRows()) {
    // A block already at the top does not move, and nor do the other selected rows.
    if (r == 0) break;
    // Going from the top down keeps the order within a block: with rows 2 and 3 of A B C D
    // selected, the result is A C D B.
    SwapRows(r - 1, r);
    selected.push_back(r - 1);
  }
  if (!selected.empty()) SelectRows(selected);
  UpdateListButtons();
}

void CBeginRecognitionDlg::OnMoveDown() {
  std::vector<int> rows = SelectedRows(), selected;
  const int last = m_pRows->count() - 1;
  // The mirror of OnMoveUp: the lowest row goes first so that selected neighbours do not overtake
  // each other.
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    if (*it >= last) break;
    SwapRows(*it, *it + 1);
    selected.push_back(*it + 1);
  }
  if (!selected.empty()) SelectRows(selected);
  UpdateListButtons();
}

bool CBeginRecognitionDlg::AskPartName(QString& name) {
  CPartNameDlg dlg(this);
  dlg.m_strName = name;
  // On any answer but OK the caller's name stays unchanged.
  if (dlg.DoModal() != IDC_OK) return false;
  name = dlg.m_strName;
  return true;
}

void CBeginRecognitionDlg::OnGroupToPart() {
  const std::vector<int> rows = SelectedRows();
  // Groups cannot be put into groups, so the selection must consist of pages only.
  if (rows.empty() || ClassifyRows(rows) != kRowPage) return;
  QString name = QString::fromStdString(UpToLastDot(RowText(rows.front()).toStdString()));
  if (!AskPartName(name)) return;
  auto group = std::make_unique<CRecogPageItem>(name.toStdString(), 0, std::make_unique<CRecogPageList>());
  {
    const QSignalBlocker quiet(m_pRows);
    std::vector<std::unique_ptr<CRecogPageItem>> taken;
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) taken.push_back(TakeRow(*it));
    // The rows were taken bottom first, so a second reverse walk restores their order: rows 1, 3,
    // 4 are taken as 4, 3, 1 and appended as 1, 3, 4.
    for (auto it = taken.rbegin(); it != taken.rend(); ++it) group->m_pGroup->Append(std::move(*it));
    const QString text = QString::fromStdString(RecogPageRowText(*group, 0));
    // No row above the first selected one was removed, so its index is still the right place for
    // the group.
    InsertRow(rows.front(), text, std::move(group));
  }
  SelectRows({rows.front()});
}

bool CBeginRecognitionDlg::OnSaveAs() {
  if (m_items.empty()) return false;
  IUserInterface::FileRequest request;
  request.title = "Save As";
  request.filters = "Tiff Uncompressed (*.tif);;Tiff CCITT G4 (*.tif)";
  request.filterIndex = 1;
  request.defaultSuffix = "tif";
  const std::string chosen = Ui().AskSaveFileName(request);
  if (chosen.empty()) return false;
  const int format = request.filterIndex == 0 ? kSaveUncompressed : kSaveGroup4;
  const std::string target = PageListSaveTarget(chosen);
  // Flattens groups into one run of pages in list order. The pointers are borrowed from m_items,
  // so the list must not change until the save is over.
  std::vector<CRecogPageItem*> pages;
  for (auto& item : m_items) {
    if (!item->IsGroup()) {
      pages.push_back(item.get());
      continue;
    }
    for (size_t i = 0; i < item->m_pGroup->GetCount(); ++i) pages.push_back(item->m_pGroup->At(i));
  }
  if (!SavePagesAsTiff(pages, target, format)) {
    Ui().MessageBox(LoadString(kStrSaveFailed), target, kMbOk | kMbIconWarning);
    return false;
  }
  // Only after a successful save is the list replaced by the pages of the new file; groups come
  // back as plain pages.
  DestroyRows();
  AddImageFile(target);
  if (m_onRecentFile) m_onRecentFile(target);
  UpdatePreview();
  return true;
}

// Adds dropped files like OnAddFiles, but leaves the recent files and the remembered folder alone.
// Paths over the limit, counted in bytes, are left out.
void CBeginRecognitionDlg::OnDropFiles(const std::vector<std::string>& paths) {
  std::vector<std::string> taken;
  for (const std::string& p : paths)
    if (p.size() <= kMaxDroppedPath) taken.push_back(p);
  AddImageFiles(taken);
  UpdateListButtons();
}

void CBeginRecognitionDlg::dragEnterEvent(QDragEnterEvent* e) {
  if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void CBeginRecognitionDlg::dropEvent(QDropEvent* e) {
  std::vector<std::string> paths;
  for (const QUrl& url : e->mimeData()->urls())
    if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
  OnDropFiles(paths);
  e->acceptProposedAction();
}

void CBeginRecognitionDlg::OnTabChanged(int tab) {
  const bool preview = tab == kPreviewTab;
  m_pPages->setCurrentIndex(preview ? 0 : 1);
  m_pPreview->setVisible(preview);
  ShowOptionControls(this, !preview, m_pBlock);
  if (preview) {
    // Opening the preview tab uses the current row, whatever the selection or the auto preview box
    // says.
    const int row = m_pRows->currentRow();
    const CRecogPageItem* item = RowItem(row);
    if (item && !item->IsGroup())
      m_pPreview->ShowFilePage(item->m_strPath, item->m_nPage);
    else
      m_pPreview->ShowFilePage({}, 0);
  }
}

// A group has no image of its own, so it clears the preview, as does a row that does not exist.
void CBeginRecognitionDlg::ShowRowPage(int row) {
  const CRecogPageItem* item = RowItem(row);
  if (item && !item->IsGroup())
    m_pPreview->ShowFilePage(item->m_strPath, item->m_nPage);
  else
    m_pPreview->ShowFilePage({}, 0);
}

// Shows a page only while the preview tab is open, auto preview is on and exactly one row is
// selected; otherwise the preview is cleared. It also updates the buttons, so one call is enough
// after a selection change.
void CBeginRecognitionDlg::UpdatePreview() {
  const std::vector<int> rows = SelectedRows();
  const bool show = Item<QTabBar>(IDC_TABS)->currentIndex() == kPreviewTab &&
                    Item<QCheckBox>(IDC_AUTO_PREVIEW)->isChecked() && rows.size() == 1;
  if (show)
    ShowRowPage(rows.front());
  else
    m_pPreview->ShowFilePage({}, 0);
  UpdateListButtons();
}

void CBeginRecognitionDlg::UpdateListButtons() {
  const std::vector<int> s = SelectedRows();
  const int n = m_pRows->count();
  // Takes in the whole list, not the selection, because OK hands over every row.
  const int kinds = ClassifyRows(AllRows());
  item(IDC_REMOVE_FILES)->setEnabled(!s.empty());
  item(IDC_MOVE_UP)->setEnabled(!s.empty() && s.front() != 0);
  item(IDC_MOVE_DOWN)->setEnabled(!s.empty() && s.back() != n - 1);
  item(IDC_SAVE_AS)->setEnabled(n > 0);
  item(IDC_GROUP)->setEnabled(!s.empty() && ClassifyRows(s) == kRowPage);
  // OK needs a list of groups only or of pages only; an empty or mixed list disables it.
  item(IDC_OK)->setEnabled(kinds == kRowGroup || kinds == kRowPage);
  UpdateOptionEnables(this);
}

void CBeginRecognitionDlg::StoreOptions() {
  uint16_t bits = RecogOptionWord(m_pBlock);
  // Changes just the auto preview bit and keeps the rest of the option word.
  bits = Item<QCheckBox>(IDC_AUTO_PREVIEW)->isChecked() ? uint16_t(bits | kRecogAutoPreview)
                                                        : uint16_t(bits & ~kRecogAutoPreview);
  SetRecogOptionWord(m_pBlock, bits);
  ExchangeRecogOptions(this, true, m_pBlock);
}

// Fills m_list as a flat sequence in which each part's group item is followed by its pages: a
// group of two pages and a group of one give group, page, page, group, page.
void CBeginRecognitionDlg::OnOK() {
  const int kinds = ClassifyRows(AllRows());
  if (kinds == kRowGroup) {
    for (auto& item : m_items) {
      // The pages must be taken out first, since moving the item into m_list leaves it null here.
      std::vector<std::unique_ptr<CRecogPageItem>> pages = item->m_pGroup->TakeAll();
      m_list.Append(std::move(item));
      for (auto& page : pages) m_list.Append(std::move(page));
    }
  } else if (kinds == kRowPage) {
    QString name = QString::fromStdString(UpToLastDot(RowText(0).toStdString()));
    // Declining the name returns before anything has moved, so the dialog stays open with its list
    // intact.
    if (m_bAskPartName && !AskPartName(name)) return;
    // Plain pages form a single part, headed by a new group item with an empty list of its own.
    m_list.Append(std::make_unique<CRecogPageItem>(name.toStdString(), 0, std::make_unique<CRecogPageList>()));
    for (auto& item : m_items) m_list.Append(std::move(item));
  } else {
    return;
  }
  DestroyRows();
  StoreOptions();
  CDialog::OnOK();
}

// Leaves m_list untouched but still stores the options, so changes to them survive a cancel.
void CBeginRecognitionDlg::OnCancel() {
  DestroyRows();
  StoreOptions();
  CDialog::OnCancel();
}

}  // namespace vuvoze

/*
 * Opens, shows, saves and closes documents on behalf of the template that owns them. Opening reads
 * the file into a document first, then takes it into m_documents and builds a frame and view
 * around it; a failure at either stage yields null. Closing runs the other way: the document
 * leaves m_documents, its views are detached, their frames are scheduled for deletion, and the
 * document is told last. Being listed in m_documents is what marks a document as open, and
 * OnViewDestroyed relies on it to avoid closing one twice. Closing never asks about changes, so
 * callers must go through SaveModified or SaveAllModified beforehand.
 */
#include "platform/gui/doctemplate.h"

#include <QStandardPaths>
#include <algorithm>
#include <cctype>

#include "platform/core/document.h"
#include "platform/core/resources.h"
#include "platform/core/ui.h"
#include "platform/gui/frame.h"
#include "platform/gui/winapp.h"

namespace vuvoze {
namespace {

constexpr uint32_t kIdsAskToSave = 61709;  // "Save changes to %1?"

std::string Lower(std::string s) {
  // Taken as unsigned char because std::tolower is undefined for negative values, which bytes
  // above 127 become where char is signed.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return s;
}

// Where a file dialog starts: the document's folder, else the user's documents folder.
std::string StartFolder(const CDocumentBase& doc) {
  const std::string& p = doc.GetPathName();
  const size_t slash = p.find_last_of('/');
  if (slash != std::string::npos) return p.substr(0, slash);
  return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString();
}

// The template whose files the document is saved as: the one that owns it, else the one of a
// window that shows it (a score's sequence belongs to no template).
CDocTemplate* TemplateOf(const CDocumentBase& doc) {
  if (CDocTemplate* owner = OwnerTemplate(doc)) return owner;
  CWinApp* app = CWinApp::Current();
  if (app && app->m_pMainWnd)
    for (CMDIChildWnd* child : app->m_pMainWnd->ChildFrames())
      if (child->GetActiveView() && child->GetActiveView()->GetDocument() == &doc) return &child->GetTemplate();
  return nullptr;
}

}  // namespace

CDocTemplate* OwnerTemplate(const CDocumentBase& doc) {
  CWinApp* app = CWinApp::Current();
  if (!app) return nullptr;
  for (const auto& t : app->Templates())
    if (t->OwnsDocument(&doc)) return t.get();
  return nullptr;
}

bool SaveDocument(CDocumentBase& doc, bool saveAs) {
  std::string path = doc.GetPathName();
  if (saveAs || path.empty()) {
    IUserInterface::FileRequest request;
    request.title = saveAs ? "Save As" : "Save";
    request.folder = StartFolder(doc);
    request.fileName = doc.GetTitle();
    const CDocTemplate* t = TemplateOf(doc);
    const std::string ext = t ? t->GetDocString(CDocTemplate::filterExt) : std::string();
    const std::string name = t ? t->GetDocString(CDocTemplate::filterName) : std::string();
    request.filters = name.empty() ? "All files (*)" : name + ";;All files (*)";
    // The suffix is passed without its leading dot: ".abc" becomes "abc", and an extension that is
    // empty or only dots gives no suffix.
    const size_t first = ext.find_first_not_of('.');
    request.defaultSuffix = first == std::string::npos ? std::string() : ext.substr(first);
    path = Ui().AskSaveFileName(request);
    if (path.empty()) return false;
  }
  // The path and the modified flag change only after the write succeeds, so a failed Save As
  // leaves the document under its old name and still modified.
  if (!doc.OnSaveDocument(path)) return false;
  doc.SetPathName(path);
  doc.SetModifiedFlag(false);
  // Every window of the document, and the main frame's title bar, take the new name.
  CWinApp* app = CWinApp::Current();
  // The loop below retitles the windows only when RetitleViews reports that it has not done so.
  const bool retitled = doc.RetitleViews();
  if (CMDIFrameWnd* main = app ? app->m_pMainWnd : nullptr) {
    const QString title = QString::fromStdString(doc.GetTitle());
    if (!retitled)
      for (CMDIChildWnd* child : main->ChildFrames())
        if (child->GetActiveView() && child->GetActiveView()->GetDocument() == &doc) child->setWindowTitle(title);
    main->OnDocumentRetitled();
  }
  if (app) app->AddToRecentFileList(path);
  return true;
}

bool SaveModified(CDocumentBase& doc) {
  if (!doc.IsModified()) return true;
  std::string name = doc.GetTitle().empty() ? doc.GetPathName() : doc.GetTitle();
  switch (MessageBoxId(kIdsAskToSave, kMbYesNoCancel | kMbIconQuestion, 0, name)) {
    case kIdCancel:
      return false;
    case kIdYes:
      // A document never saved is given a name first (Save As); cancelling that, or a save
      // that fails, keeps it open and modified.
      return SaveDocument(doc, false);
    // No lets the document close without saving; the modified flag stays set.
    default:
      return true;
  }
}

CDocTemplate::CDocTemplate(uint32_t resourceId, DocumentFactory makeDocument, FrameFactory makeFrame,
                           ViewFactory makeView)
    : m_nResourceId(resourceId),
      m_makeDocument(std::move(makeDocument)),
      m_makeFrame(std::move(makeFrame)),
      m_makeView(std::move(makeView)) {}

// Closes the documents one by one instead of leaving them to the vector, so that their views are
// detached before the documents are destroyed.
CDocTemplate::~CDocTemplate() { CloseAllDocuments(); }

std::string CDocTemplate::GetDocString(DocStringIndex index) const {
  std::string text = LoadString(m_nResourceId);
  size_t start = 0;
  // Each pass moves start past one newline. For "A\nB\nC" and index 1, start lands on "B" and the
  // next newline ends it; the last line runs to the end of the text.
  for (int i = 0; i < int(index); ++i) {
    size_t nl = text.find('\n', start);
    if (nl == std::string::npos) return {};
    start = nl + 1;
  }
  size_t end = text.find('\n', start);
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

bool CDocTemplate::MatchesFile(const std::string& path) const {
  std::string ext = Lower(GetDocString(filterExt));
  // A template without an extension matches no file; otherwise an empty extension would match
  // every path.
  if (ext.empty() || path.size() < ext.size()) return false;
  return Lower(path.substr(path.size() - ext.size())) == ext;
}

CDocumentBase* CDocTemplate::OpenDocumentFile(const std::string& path) { return ShowDocument(ReadDocument(path)); }

std::unique_ptr<CDocumentBase> CDocTemplate::ReadDocument(const std::string& path) {
  if (!m_makeDocument) return nullptr;
  std::unique_ptr<CDocumentBase> doc = m_makeDocument();
  if (!doc) return nullptr;
  bool ok = path.empty() ? doc->OnNewDocument() : doc->OnOpenDocument(path);
  if (!ok) return nullptr;
  // A title that OnNewDocument has set is kept; otherwise a new-file name "Score" gives "Score1".
  if (!path.empty())
    doc->SetPathName(path);
  else if (doc->GetTitle().empty())
    doc->SetTitle(GetDocString(fileNewName).empty() ? "Untitled" : GetDocString(fileNewName) + "1");
  return doc;
}

CDocumentBase* CDocTemplate::ShowDocument(std::unique_ptr<CDocumentBase> doc) {
  if (!doc) return nullptr;
  // Owned before the frame is made, so that the template already counts as its owner while the
  // view is built, and a failure can be undone through CloseDocument.
  m_documents.push_back(std::move(doc));
  CDocumentBase* raw = m_documents.back().get();
  if (!CreateNewFrame(*raw)) {
    CloseDocument(raw);
    return nullptr;
  }
  return raw;
}

// For documents that never entered m_documents; the document is destroyed when the parameter goes
// out of scope.
void CDocTemplate::DiscardDocument(std::unique_ptr<CDocumentBase> doc) {
  if (doc) doc->OnCloseDocument();
}

CMDIChildWnd* CDocTemplate::CreateNewFrame(CDocumentBase& doc) { return CreateNewFrame(doc, m_makeView); }

CMDIChildWnd* CDocTemplate::CreateNewFrame(CDocumentBase& doc, const ViewFactory& makeView) {
  CWinApp* app = CWinApp::Current();
  if (!app || !app->m_pMainWnd || !makeView) return nullptr;
  CMDIChildWnd* child = m_makeFrame ? m_makeFrame(*this, doc) : new CMDIChildWnd(*this);
  if (!child) return nullptr;
  CView* view = makeView(*this, doc);
  if (!view) {
    delete child;
    return nullptr;
  }
  // The view must sit in its frame before the frame joins the main window, which shows and
  // activates it. OnActivateView may therefore come before OnInitialUpdate, and a view must not
  // count on the latter having run.
  child->SetView(view);
  app->m_pMainWnd->AddChildFrame(child);
  view->OnInitialUpdate();
  return child;
}

bool CDocTemplate::OwnsDocument(const CDocumentBase* doc) const {
  return std::any_of(m_documents.begin(), m_documents.end(), [&](const auto& d) { return d.get() == doc; });
}

// Stops at the first cancelled or failed save. Documents saved up to then stay saved, and none is
// closed here.
bool CDocTemplate::SaveAllModified() {
  for (auto& d : m_documents)
    if (!SaveModified(*d)) return false;
  return true;
}

// The last element is looked up afresh each round, since CloseDocument shortens the vector.
void CDocTemplate::CloseAllDocuments() {
  while (!m_documents.empty()) CloseDocument(m_documents.back().get());
}

void CDocTemplate::CloseDocument(CDocumentBase* doc) {
  auto it = std::find_if(m_documents.begin(), m_documents.end(), [&](const auto& d) { return d.get() == doc; });
  // Only addresses are compared, so a pointer to a document that has already closed is just not
  // found.
  if (it == m_documents.end()) return;
  std::unique_ptr<CDocumentBase> owned = std::move(*it);
  // Removed from the list before any view goes, so that OwnsDocument is already false if a view
  // reports its end meanwhile.
  m_documents.erase(it);
  // The views go first; they must not close the document a second time. Observers that are
  // no views stay to hear the document go.
  std::vector<IDocumentObserver*> views = owned->Views();
  // Walks a copy, because RemoveView changes the document's own list.
  for (IDocumentObserver* o : views) {
    auto* view = dynamic_cast<CView*>(o);
    if (view) {
      owned->RemoveView(o);
      view->DetachDocument();
      if (CMDIChildWnd* frame = view->GetParentFrame()) {
        frame->hide();
        // Deletion waits for the event loop, so a close started from one of the window's own
        // handlers can still return into it. Until then the view outlives the document and must
        // not use it.
        frame->deleteLater();
      }
    }
  }
  owned->OnCloseDocument();
}

// With two windows on a document, the first to go leaves a count of 1 and the document stays; the
// second leaves 0 and closes it. Observers that are not views do not keep it open. Ownership is
// tested first, so a document no longer listed is not touched.
void CDocTemplate::OnViewDestroyed(CDocumentBase* doc) {
  if (OwnsDocument(doc) && CountViews(*doc) == 0) CloseDocument(doc);
}

}  // namespace vuvoze

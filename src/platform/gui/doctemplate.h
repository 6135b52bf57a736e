#pragma once
// A document template ties one kind of widget-free document to the child frame and view that
// show it, and owns the open documents of its kind. Its resource id names the template
// string (lines: window title, document name, new-file name, filter name, extension,
// file-type id, file-type name) and the child frame's menu.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vuvoze {

class CDocumentBase;
class CMDIChildWnd;
class CMDIFrameWnd;
class CView;

class CDocTemplate {
 public:
  using DocumentFactory = std::function<std::unique_ptr<CDocumentBase>()>;
  using FrameFactory = std::function<CMDIChildWnd*(CDocTemplate&, CDocumentBase&)>;
  using ViewFactory = std::function<CView*(CDocTemplate&, CDocumentBase&)>;

  // A null frame factory gives a plain CMDIChildWnd.
  CDocTemplate(uint32_t resourceId, DocumentFactory makeDocument, FrameFactory makeFrame, ViewFactory makeView);
  virtual ~CDocTemplate();
  CDocTemplate(const CDocTemplate&) = delete;
  CDocTemplate& operator=(const CDocTemplate&) = delete;

  uint32_t GetResourceId() const { return m_nResourceId; }
  // The bit of this template in template masks (set when the application registers it).
  uint32_t GetMaskBit() const { return m_nMaskBit; }
  void SetMaskBit(uint32_t bit) { m_nMaskBit = bit; }

  enum DocStringIndex { windowTitle, docName, fileNewName, filterName, filterExt, regFileTypeId, regFileTypeName };
  // Line `index` of the template string; empty when missing.
  std::string GetDocString(DocStringIndex index) const;
  // True when path ends in the template's extension (case-insensitive).
  bool MatchesFile(const std::string& path) const;

  // Opens path in a new document (empty path: a new, untitled document) and shows it in a
  // new child frame of the main window. Null when the document refused.
  CDocumentBase* OpenDocumentFile(const std::string& path);
  // The two halves of OpenDocumentFile, for a caller that must know a file opens before it
  // closes other documents: ReadDocument reads the file (or makes the new document) without
  // showing it, null when the document refused (it said why); ShowDocument takes the
  // document into the template and shows it, null when no window could be made for it.
  std::unique_ptr<CDocumentBase> ReadDocument(const std::string& path);
  CDocumentBase* ShowDocument(std::unique_ptr<CDocumentBase> doc);
  // Drops a document that was read and never shown.
  static void DiscardDocument(std::unique_ptr<CDocumentBase> doc);
  // A further child frame and view on an open document.
  CMDIChildWnd* CreateNewFrame(CDocumentBase& doc);
  // The same with a view of another kind than the template's own.
  CMDIChildWnd* CreateNewFrame(CDocumentBase& doc, const ViewFactory& makeView);

  const std::vector<std::unique_ptr<CDocumentBase>>& Documents() const { return m_documents; }
  int CountDocuments() const { return int(m_documents.size()); }
  bool OwnsDocument(const CDocumentBase* doc) const;
  // Asks to save each modified document; false when the user cancelled.
  bool SaveAllModified();
  // Closes every document of this template with its frames.
  void CloseAllDocuments();
  // Closes one document: its frames go, the document is told and destroyed.
  void CloseDocument(CDocumentBase* doc);
  // A view went away; the document closes with its last view.
  void OnViewDestroyed(CDocumentBase* doc);

 private:
  uint32_t m_nResourceId;
  uint32_t m_nMaskBit = 0;
  DocumentFactory m_makeDocument;
  FrameFactory m_makeFrame;
  ViewFactory m_makeView;
  std::vector<std::unique_ptr<CDocumentBase>> m_documents;
  bool m_bClosing = false;
};

// The template of the application that owns doc; null for a document no template owns (a
// score's sequence, which goes with its score).
CDocTemplate* OwnerTemplate(const CDocumentBase& doc);
// Asks whether to save a modified document ("Save changes to %1?"); true when it may close.
// Yes saves it through SaveDocument, so a document never saved asks for its name first;
// false when the user cancelled the question or that dialog, or the save failed. Every path
// that closes documents asks through this.
bool SaveModified(CDocumentBase& doc);
// Saves doc to its path, or, when it has none or saveAs is set, to a file the user names in
// a Save As dialog with the filter of the document's template (the one that owns it, else
// the one of a window that shows it). Its windows and the main frame take the new title and
// the file goes into the recent-file list; false when the dialog was cancelled or the save
// failed (the document stays modified).
bool SaveDocument(CDocumentBase& doc, bool saveAs);

}  // namespace vuvoze

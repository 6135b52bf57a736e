#pragma once
// Documents without windows.
//
// A document holds its path, title and modified flag and knows its views only as observers:
// it reaches them through UpdateAllViews(sender, hint, object) and no other way. Each kind of
// document documents its own set of hints. Every live document is in the registry of open
// documents, in the order of creation, so that code without a window can find the document
// that holds some data. The window side (templates, frames, views) wraps these documents in
// the user-interface layer.

#include <cstdint>
#include <string>
#include <vector>

namespace vuvoze {

class CDocumentBase;

class IDocumentObserver {
 public:
  virtual ~IDocumentObserver() = default;
  // sender is the observer that caused the change (nullptr for the document itself).
  virtual void OnUpdate(IDocumentObserver* sender, long hint, void* object) = 0;
  // The document is being destroyed while the observer still watches it (a document that no
  // template owns, such as a score's sequence, goes with its score): forget it.
  virtual void OnDocumentGone() {}
};

class CDocumentBase {
 public:
  CDocumentBase();
  virtual ~CDocumentBase();
  CDocumentBase(const CDocumentBase&) = delete;
  CDocumentBase& operator=(const CDocumentBase&) = delete;

  const std::string& GetPathName() const { return m_strPathName; }
  // Sets the path; the title becomes the file name of the path.
  void SetPathName(const std::string& path);
  const std::string& GetTitle() const { return m_strTitle; }
  void SetTitle(const std::string& title) { m_strTitle = title; }

  bool IsModified() const { return m_bModified; }
  void SetModifiedFlag(bool modified = true) { m_bModified = modified; }

  void AddView(IDocumentObserver* view);
  void RemoveView(IDocumentObserver* view);
  const std::vector<IDocumentObserver*>& Views() const { return m_views; }
  // Tells every view but the sender.
  void UpdateAllViews(IDocumentObserver* sender, long hint = 0, void* object = nullptr);

  // The life of a document, overridden by each kind. The defaults empty the document.
  virtual bool OnNewDocument();
  virtual bool OnOpenDocument(const std::string& path);
  virtual bool OnSaveDocument(const std::string& path);
  virtual void DeleteContents() {}
  virtual void OnCloseDocument();
  // The document has just taken a new name (Save As). A document whose windows say more than
  // its name, or that shows its name inside them, titles and redraws them itself and answers
  // true; false leaves the frames to title every window of it with the name alone.
  virtual bool RetitleViews() { return false; }

  // Bit of the document's kind in masks of kinds (counting open documents of some kinds).
  virtual uint32_t KindBit() const { return 0; }

 private:
  std::string m_strPathName;
  std::string m_strTitle;
  bool m_bModified = false;
  std::vector<IDocumentObserver*> m_views;
};

namespace documents {
// Every live document, in order of creation.
const std::vector<CDocumentBase*>& All();
// Number of open documents whose KindBit is in mask.
int Count(uint32_t kindMask);
}  // namespace documents

}  // namespace vuvoze

/*
 * Keeps one list of live documents and passes each document's changes on to its views.
 * Constructors append to the list and destructors erase from it, which keeps it in creation order.
 * Views are held as plain pointers and not owned, and nothing here takes a lock.
 */
#include "platform/core/document.h"

#include <algorithm>
#include <filesystem>

namespace vuvoze {
namespace {

// Built on first use, so even a document constructed during static initialisation finds it ready.
std::vector<CDocumentBase*>& Registry() {
  static std::vector<CDocumentBase*> registry;
  return registry;
}

}  // namespace

CDocumentBase::CDocumentBase() { Registry().push_back(this); }

CDocumentBase::~CDocumentBase() {
  std::vector<IDocumentObserver*> views;
  // Emptied before the calls, so a RemoveView from inside OnDocumentGone finds nothing and cannot
  // disturb the loop.
  views.swap(m_views);
  for (IDocumentObserver* v : views) v->OnDocumentGone();
  auto& r = Registry();
  r.erase(std::remove(r.begin(), r.end(), this), r.end());
}

void CDocumentBase::SetPathName(const std::string& path) {
  m_strPathName = path;
  m_strTitle = std::filesystem::path(path).filename().string();
}

void CDocumentBase::AddView(IDocumentObserver* view) {
  if (view && std::find(m_views.begin(), m_views.end(), view) == m_views.end()) m_views.push_back(view);
}

void CDocumentBase::RemoveView(IDocumentObserver* view) {
  m_views.erase(std::remove(m_views.begin(), m_views.end(), view), m_views.end());
}

void CDocumentBase::UpdateAllViews(IDocumentObserver* sender, long hint, void* object) {
  // A view may remove itself while it is told; walk a copy.
  std::vector<IDocumentObserver*> views = m_views;
  // The second find skips a view that an earlier one removed during this round; a view added
  // meanwhile waits for the next update.
  for (IDocumentObserver* v : views)
    if (v != sender && std::find(m_views.begin(), m_views.end(), v) != m_views.end()) v->OnUpdate(sender, hint, object);
}

bool CDocumentBase::OnNewDocument() {
  DeleteContents();
  m_strPathName.clear();
  SetModifiedFlag(false);
  return true;
}

bool CDocumentBase::OnOpenDocument(const std::string&) {
  DeleteContents();
  SetModifiedFlag(false);
  return true;
}

bool CDocumentBase::OnSaveDocument(const std::string&) {
  SetModifiedFlag(false);
  return true;
}

void CDocumentBase::OnCloseDocument() { DeleteContents(); }

namespace documents {

const std::vector<CDocumentBase*>& All() { return Registry(); }

int Count(uint32_t kindMask) {
  int n = 0;
  // A document whose KindBit is 0, the default, matches no mask.
  for (CDocumentBase* d : Registry())
    if (d->KindBit() & kindMask) ++n;
  return n;
}

}  // namespace documents
}  // namespace vuvoze

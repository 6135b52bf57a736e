#pragma once
// Stand-ins for what is not built yet: the page-image document (one that only checks that its
// file can be read) and the view of every kind of document (one that shows its name). They
// let the frame open, show, switch and close document windows of every kind; the owning
// subsystems replace them.

#include <cstdint>
#include <memory>

#include "platform/core/document.h"
#include "platform/gui/doctemplate.h"
#include "platform/gui/frame.h"

namespace vuvoze {

class CPlaceholderDocument : public CDocumentBase {
 public:
  explicit CPlaceholderDocument(uint32_t kindBit) : m_nKindBit(kindBit) {}
  bool OnOpenDocument(const std::string& path) override;
  bool OnSaveDocument(const std::string& path) override;
  uint32_t KindBit() const override { return m_nKindBit; }

 private:
  uint32_t m_nKindBit;
};

class CPlaceholderView : public CView {
 public:
  using CView::CView;

 protected:
  void paintEvent(QPaintEvent* e) override;
};

// A template of resource id whose documents and views are the stand-ins above; kindBit is
// the bit the template will get (documents report it as their kind).
std::unique_ptr<CDocTemplate> MakePlaceholderTemplate(uint32_t resourceId, uint32_t kindBit);

// The view kind a template bit stands for in UpdateFrameMenu (1 score, 30 sequencer, 32
// image).
uint32_t FrameMenuKind(uint32_t templateBit);

}  // namespace vuvoze

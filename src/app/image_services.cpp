/*
 * Fills the environment that image documents and views work with, and builds their template over
 * it. The two tool bar callbacks look the frame up at each call, so SetFrame may come later.
 */
#include "app/image_services.h"

#include "app/app.h"
#include "app/main_bars.h"
#include "app/mainframe.h"
#include "app/settings.h"
#include "imagewin/image_template.h"

namespace vuvoze {

CImageServices::CImageServices() {
  m_env.docSettings = g_ImageDocSettings.Data();
  m_env.viewSettings = g_ImageViewSettings.Data();
  m_env.saveFolder = &g_strImageFolder;
  m_env.kindBit = kMaskImage;
  // Both callbacks hold this, so the object must stay at its address.
  m_env.showPenColor = [this](uint32_t colorRef) {
    if (m_pFrame && m_pFrame->ImageBar()) CMainToolBar::ShowPenColor(*m_pFrame->ImageBar(), colorRef);
  };
  m_env.penWidthBox = [this]() -> QComboBox* {
    return m_pFrame && m_pFrame->ImageBar() ? m_pFrame->ImageBar()->WidthBox() : nullptr;
  };
}

std::unique_ptr<CDocTemplate> CImageServices::MakeTemplate() { return MakeImageTemplate(m_env); }

}  // namespace vuvoze

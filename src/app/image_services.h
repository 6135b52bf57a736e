#pragma once
// What the program gives its image documents and views: the ImageDocument and ImageView
// settings blocks, the image save folder, and the image tool bar's pen button and width box.

#include <memory>

#include "imagewin/image_environment.h"

namespace vuvoze {

class CDocTemplate;
class CMainFrame;

class CImageServices {
 public:
  CImageServices();
  // The frame whose image tool bar the documents use (null: none).
  void SetFrame(CMainFrame* frame) { m_pFrame = frame; }
  CImageEnvironment& Environment() { return m_env; }
  // The page-image template over this environment.
  std::unique_ptr<CDocTemplate> MakeTemplate();

 private:
  CImageEnvironment m_env;
  CMainFrame* m_pFrame = nullptr;
};

}  // namespace vuvoze

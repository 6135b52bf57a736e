#pragma once
// The document template of page images: image documents in image frames with image views.

#include <memory>

#include "platform/gui/doctemplate.h"

namespace vuvoze {

struct CImageEnvironment;

// The page-image template (resource 130) over env, which must outlive it.
std::unique_ptr<CDocTemplate> MakeImageTemplate(CImageEnvironment& env);

}  // namespace vuvoze

#pragma once
// The view's picture at any size up to 8192 x 8192, drawn off-screen into a framebuffer of the
// current context tile by tile, with the view's antialiasing (the mean of the jittered passes).
#include <cstdint>
#include <string>
#include <vector>

#include "attract/attract_doc.h"
#include "attract/ui/gl_scene.h"
#include "paint/bitmap.h"

namespace attract::ui {

inline constexpr int kMaxPictureSide = 8192;

// The picture `width` x `height` as a view of that client size draws it; throws figures::Error with
// the reason when the context cannot draw off-screen.
paint::Bitmap RenderPicture(const CAttractDoc& doc, PointArrays& arrays, int width, int height, bool antialias);

}  // namespace attract::ui

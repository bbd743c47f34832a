#pragma once

#include "resources/dialogtemplate.h"

namespace resources {

// Numbers of the camera window's template and controls.
namespace video {
inline constexpr int kDialog = 110;
inline constexpr int kCameraList = 1047;
inline constexpr int kStartCamera = 1048;
inline constexpr int kSnapshot = 1049;
inline constexpr int kVideoArea = 1050;
}  // namespace video

DialogTemplate VideoWindowTemplate();

}  // namespace resources

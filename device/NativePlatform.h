#pragma once
// The platform of the machine the program runs on.

#include <memory>

#include "HidPlatform.h"

namespace device {

std::shared_ptr<HidPlatform> MakeNativePlatform();

}  // namespace device

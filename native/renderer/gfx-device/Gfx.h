#pragma once

// The whole device interface in one include.

#include "renderer/gfx-device/AccessFlags.h"
#include "renderer/gfx-device/DefaultResources.h"
#include "renderer/gfx-device/Device.h"
#include "renderer/gfx-device/DeviceManager.h"
#include "renderer/gfx-device/Formats.h"
#include "renderer/gfx-device/Hash.h"

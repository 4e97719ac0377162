#pragma once

// Every device record (the groups of jsb_gfx_records_core.h), for the units that convert most of them.

#include "bindings/auto/jsb_gfx_records_commands.h"
#include "bindings/auto/jsb_gfx_records_passes.h"
#include "bindings/auto/jsb_gfx_records_resources.h"
#include "bindings/auto/jsb_gfx_records_shader.h"
#include "bindings/auto/jsb_gfx_records_states.h"

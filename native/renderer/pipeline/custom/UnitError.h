#pragma once

#include "base/Log.h"

// The custom pipeline's error report: a line that names the unit and the source line, then the message. Each unit
// that reports names itself in kUnitPath.
#define QZ_UNIT_ERROR(...)                                         \
    do {                                                           \
        QZ_LOGE("[ERROR] file %s: line %d ", kUnitPath, __LINE__); \
        QZ_LOGE(__VA_ARGS__);                                      \
    } while (false)

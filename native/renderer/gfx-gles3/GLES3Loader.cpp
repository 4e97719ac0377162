#include "renderer/gfx-gles3/GLES3Loader.h"

#include <dlfcn.h>

#include "base/Log.h"

namespace qz::gfx {

#define QZ_GLES3_DEFINE_PROC(type, name) type name = nullptr;
QZ_GLES3_EGL_REQUIRED(QZ_GLES3_DEFINE_PROC)
QZ_GLES3_EGL_OPTIONAL(QZ_GLES3_DEFINE_PROC)
QZ_GLES3_GLES2_REQUIRED(QZ_GLES3_DEFINE_PROC)
QZ_GLES3_GLES2_OPTIONAL(QZ_GLES3_DEFINE_PROC)
QZ_GLES3_GLES3_REQUIRED(QZ_GLES3_DEFINE_PROC)
#undef QZ_GLES3_DEFINE_PROC

namespace {

void *eglLibrary = nullptr;
void *glesLibrary = nullptr; // only keeps the library loaded; never searched
GLES3ProcFilter procFilter = nullptr;

template <typename T>
void fill(T &entry, const char *name, GLES3ProcResolver resolver) {
    void *address = resolver(name);
    if (procFilter) address = procFilter(name, address);
    entry = reinterpret_cast<T>(address);
}

} // namespace

#define QZ_GLES3_FILL_PROC(type, name) fill(name, #name, resolver);

void eglLoadProcs(GLES3ProcResolver resolver) {
    QZ_GLES3_EGL_REQUIRED(QZ_GLES3_FILL_PROC)
    QZ_GLES3_EGL_OPTIONAL(QZ_GLES3_FILL_PROC)
}

void gles3LoadGLES2Procs(GLES3ProcResolver resolver) {
    QZ_GLES3_GLES2_REQUIRED(QZ_GLES3_FILL_PROC)
    QZ_GLES3_GLES2_OPTIONAL(QZ_GLES3_FILL_PROC)
}

void gles3LoadGLES3Procs(GLES3ProcResolver resolver) { QZ_GLES3_GLES3_REQUIRED(QZ_GLES3_FILL_PROC) }

#undef QZ_GLES3_FILL_PROC

const char *gles3FirstMissingProc() {
#define QZ_GLES3_CHECK_PROC(type, name) \
    if (!name) return #name;
    QZ_GLES3_EGL_REQUIRED(QZ_GLES3_CHECK_PROC)
    QZ_GLES3_GLES2_REQUIRED(QZ_GLES3_CHECK_PROC)
    QZ_GLES3_GLES3_REQUIRED(QZ_GLES3_CHECK_PROC)
#undef QZ_GLES3_CHECK_PROC
    return nullptr;
}

void *gles3GetProcAddress(const char *name) {
    if (!eglLibrary) return nullptr; // nothing loaded (or already freed): nothing to ask
    if (eglGetProcAddress) {
        if (void *address = reinterpret_cast<void *>(eglGetProcAddress(name))) return address;
    }
    return dlsym(eglLibrary, name);
}

bool gles3LoadLibraries() {
    if (!eglLibrary) eglLibrary = dlopen(kGLES3EGLLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (!glesLibrary) glesLibrary = dlopen(kGLES3GLESLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (!eglLibrary || !glesLibrary) return false;

    // The resolver asks eglGetProcAddress once it is filled, so it must start empty: a stale pointer from a
    // library loaded earlier in the process must not answer for this one.
    eglGetProcAddress = nullptr;
    eglLoadProcs(gles3GetProcAddress);
    gles3LoadGLES2Procs(gles3GetProcAddress);
    gles3LoadGLES3Procs(gles3GetProcAddress);

    if (const char *missing = gles3FirstMissingProc()) {
        QZ_LOGE_AT_SOURCE("GLES3 entry point %s not found.", missing);
        return false;
    }
    return true;
}

bool gles3UnloadLibraries() {
    bool ok = true;
    if (eglLibrary) {
        ok = dlclose(eglLibrary) == 0;
        eglLibrary = nullptr;
        eglGetProcAddress = nullptr; // the resolver must not call into the freed library
    }
    if (glesLibrary) {
        ok = (dlclose(glesLibrary) == 0) && ok;
        glesLibrary = nullptr;
    }
    return ok;
}

void gles3SetProcFilter(GLES3ProcFilter filter) { procFilter = filter; }

} // namespace qz::gfx

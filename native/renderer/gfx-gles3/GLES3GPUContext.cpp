/*
 * Brings up EGL for the GLES3 renderer and keeps track of which context and surfaces are current.
 * Initialization opens a display, picks a config by score, creates the context and a small
 * pbuffer, and makes them current; destruction releases them before the display goes. In between,
 * surfaces are switched through bindSurfaces, which present also calls before it swaps. The
 * eglCurrent fields remember what was last bound, so that a repeated bind can skip eglMakeCurrent.
 * When the context arrives on a thread, bindContextToThread puts GL, the state cache and the
 * recorded thread hash back in step.
 */
#include "renderer/gfx-gles3/GLES3GPUContext.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <limits>

#include "base/Log.h"
#include "renderer/gfx-gles3/GLES3Detection.h"
#include "renderer/gfx-gles3/GLES3EarlyDisplay.h"
#include "renderer/gfx-gles3/GLES3GPUStateCache.h"
#include "renderer/gfx-gles3/GLES3GPUSwapchain.h"

namespace qz::gfx {

namespace {

// Compares whole names, because a substring search would accept longer ones:
// EGL_KHR_create_context is also the start of EGL_KHR_create_context_no_error.
bool listed(const char *list, const char *name) {
    for (const auto &entry : gles3SplitExtensions(list)) {
        if (entry == name) return true;
    }
    return false;
}

} // namespace

uint64_t gles3HashThreadId(uint32_t threadId) {
    uint64_t hash = 0xcbf29ce484222325ULL;
    for (int i = 0; i < 4; ++i) {
        // For id 0x0102 the bytes taken are 02, 01, 00, 00. A zero byte leaves the xor unchanged
        // but the multiplication still runs; its overflow wraps modulo 2^64, as unsigned
        // arithmetic does.
        hash ^= (threadId >> (8 * i)) & 0xFFU;
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

uint64_t gles3CurrentThreadHash() { return gles3HashThreadId(static_cast<uint32_t>(syscall(SYS_gettid))); }

// Packs the distances into bit fields, so a higher field outranks all those below it:
// sampleBuffers from bit 29, then samples from 24, colour from 17, depth from 11, stencil from 6
// and alpha from 0. Single-sampled RGBA8 with D24S8 scores 16 << 6 = 1024. With 16-bit depth, 8 <<
// 11 is added, giving 17408. RGB565 without alpha but with D24S8 scores (8 << 17) + 1024 + 8 =
// 1049608 and loses to both.
uint64_t GLES3GPUContext::scoreConfig(const ConfigAttribs &a) {
    // The limits passed in keep each value within its field; a larger one would spill into the
    // next field and upset the ranking.
    auto clampU = [](int64_t v, int64_t hi) { return static_cast<uint64_t>(v < 0 ? 0 : (v > hi ? hi : v)); };
    uint64_t colour = clampU(std::llabs(a.red - 8) + std::llabs(a.green - 8) + std::llabs(a.blue - 8), 127);
    uint64_t depth = clampU(std::llabs(a.depth - 24), 63);
    // Bit 4 is set whatever the distance, so distances 0 to 15 just gain 16 and keep their order.
    uint64_t stencil = clampU(std::llabs(a.stencil - 8), 31) | 0x10U;
    uint64_t alpha = clampU(std::llabs(a.alpha - 8), 31);
    uint64_t sampleBuffers = clampU(a.sampleBuffers, 15);
    uint64_t samples = clampU(a.samples, 31);
    return sampleBuffers << 29 | samples << 24 | colour << 17 | depth << 11 | stencil << 6 | alpha;
}

size_t GLES3GPUContext::chooseConfig(const std::vector<ConfigAttribs> &configs) {
    uint64_t best = std::numeric_limits<uint64_t>::max();
    // An empty list gives 0, which is no valid index, so the caller must rule that case out first;
    // initialize does so by failing when no config is returned.
    size_t chosen = configs.empty() ? 0 : configs.size() - 1;
    bool found = false;
    for (size_t i = 0; i < configs.size(); ++i) {
        const auto &c = configs[i];
        uint64_t score = scoreConfig(c);
        // Multisampled configs are passed over whatever their score, so between the remaining ones
        // colour decides first.
        if (score < best && c.sampleBuffers == 0 && c.samples == 0) {
            best = score;
            chosen = i;
            found = true;
        }
    }
    if (!found && !configs.empty()) chosen = configs.size() - 1;
    return chosen;
}

// The default display is the window system's (X11 when a display server is reachable). Without one, the
// surfaceless platform gives a display that renders into pbuffers only.
bool GLES3GPUContext::openDisplay() {
    // Only selects the error message: no display at all, or one that would not initialize.
    bool anyDisplay = false;
    eglDisplay = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (eglDisplay != EGL_NO_DISPLAY) {
        anyDisplay = true;
        if (eglInitialize(eglDisplay, &eglMajorVersion, &eglMinorVersion)) return true;
    }
    // Drops the display that failed to initialize, so that if the fallback fails too, destroy sees
    // no display and skips its EGL teardown.
    eglDisplay = EGL_NO_DISPLAY;
    // Querying with EGL_NO_DISPLAY returns the client extensions, which are available before a
    // display is open.
    if (eglGetPlatformDisplayEXT && listed(eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS), "EGL_MESA_platform_surfaceless")) {
        EGLDisplay display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display != EGL_NO_DISPLAY) {
            anyDisplay = true;
            if (eglInitialize(display, &eglMajorVersion, &eglMinorVersion)) {
                eglDisplay = display;
                surfaceless = true;
                return true;
            }
        }
    }
    if (!anyDisplay) {
        QZ_LOGE_AT_SOURCE("eglGetDisplay() - FAILED.");
    } else {
        QZ_LOGE_AT_SOURCE("eglInitialize() - FAILED.");
    }
    return false;
}

bool GLES3GPUContext::initialize(GLES3GPUStateCache *cache, GLES3GPUConstants *gpuConstants) {
    stateCache = cache;
    constants = gpuConstants;
    // A display brought up early is ready once this returns: opening it below takes no time.
    gles3WaitForEarlyDisplay();
    if (!gles3LoadLibraries()) return false;

    if (!openDisplay()) return false;

    // The bound API is per thread and decides which kind of context eglCreateContext makes.
    eglBindAPI(EGL_OPENGL_ES_API);

    // A config must support every bit asked for, so the window bit is left out where there is no
    // window system.
    const EGLint surfaceType = surfaceless ? EGL_PBUFFER_BIT : (EGL_WINDOW_BIT | EGL_PBUFFER_BIT);
    // EGL treats these sizes and sample counts as minimums, so deeper or multisampled configs may
    // come back as well; that is why the results are scored afterwards.
    const EGLint request[] = {
        EGL_SURFACE_TYPE, surfaceType, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT,
        EGL_BLUE_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_RED_SIZE, 8, EGL_ALPHA_SIZE, 8,
        EGL_DEPTH_SIZE, 24, EGL_STENCIL_SIZE, 8, EGL_SAMPLE_BUFFERS, 0, EGL_SAMPLES, 0, EGL_NONE,
    };
    EGLint count = 0;
    // With a null array this call only counts the matches; the second call fills the array.
    if (!eglChooseConfig(eglDisplay, request, nullptr, 0, &count)) {
        QZ_LOGE_AT_SOURCE("Query GLES3 configuration failed.");
        return false;
    }
    std::vector<EGLConfig> configs(static_cast<size_t>(count > 0 ? count : 0));
    EGLint returned = 0;
    if (count <= 0 || !eglChooseConfig(eglDisplay, request, configs.data(), count, &returned) || returned <= 0) {
        QZ_LOGE_AT_SOURCE("eglChooseConfig configuration failed.");
        return false;
    }
    // The second call may return fewer configs than were counted; the unfilled handles must not be
    // scored.
    configs.resize(static_cast<size_t>(returned));

    std::vector<ConfigAttribs> attribs(configs.size());
    for (size_t i = 0; i < configs.size(); ++i) {
        auto &a = attribs[i];
        // Zeroed first, so an attribute whose query fails reads as 0.
        a = {};
        eglGetConfigAttrib(eglDisplay, configs[i], EGL_RED_SIZE, &a.red);
        eglGetConfigAttrib(eglDisplay, configs[i], EGL_GREEN_SIZE, &a.green);
        eglGetConfigAttrib(eglDisplay, configs[i], EGL_BLUE_SIZE, &a.blue);
        eglGetConfigAttrib(eglDisplay, configs[i], EGL_ALPHA_SIZE, &a.alpha);
        eglGetConfigAttrib(eglDisplay, configs[i], EGL_DEPTH_SIZE, &a.depth);
        eglGetConfigAttrib(eglDisplay, configs[i], EGL_STENCIL_SIZE, &a.stencil);
        eglGetConfigAttrib(eglDisplay, configs[i], EGL_SAMPLE_BUFFERS, &a.sampleBuffers);
        eglGetConfigAttrib(eglDisplay, configs[i], EGL_SAMPLES, &a.samples);
    }
    size_t chosen = chooseConfig(attribs);
    eglConfig = configs[chosen];
    const auto &w = attribs[chosen];
    QZ_LOGI("Setup EGLConfig: depth [%d] stencil [%d] sampleBuffer [%d] sampleCount [%d]", w.depth, w.stencil,
            w.sampleBuffers, w.samples);

    eglExtensions = gles3SplitExtensions(eglQueryString(eglDisplay, EGL_EXTENSIONS));

    bool createContextExt = false;
    for (const auto &ext : eglExtensions) {
        if (ext == "EGL_KHR_create_context") createContextExt = true;
    }
    if (createContextExt) {
        // Tries 3.2, then 3.1, then 3.0 and keeps the first that works. The minor version must be
        // stored before bindContextToThread runs, which uses it to decide which targets exist.
        for (int32_t minor = 2; minor >= 0; --minor) {
            eglContextAttributes = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, minor, EGL_NONE};
            eglDefaultContext = eglCreateContext(eglDisplay, eglConfig, EGL_NO_CONTEXT, eglContextAttributes.data());
            // Must directly follow eglCreateContext, since eglGetError reports on the thread's
            // latest EGL call.
            EGLint error = eglGetError();
            if (eglDefaultContext != EGL_NO_CONTEXT && error == EGL_SUCCESS) {
                constants->glMinorVersion = minor;
                break;
            }
        }
    } else {
        eglContextAttributes = {EGL_CONTEXT_CLIENT_VERSION, 3, EGL_NONE};
        eglDefaultContext = eglCreateContext(eglDisplay, eglConfig, EGL_NO_CONTEXT, eglContextAttributes.data());
    }
    if (eglDefaultContext == EGL_NO_CONTEXT) {
        QZ_LOGE_AT_SOURCE("Create EGL context failed.");
        return false;
    }

    const EGLint pbuffer[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
    eglDefaultSurface = eglCreatePbufferSurface(eglDisplay, eglConfig, pbuffer);

    sharedContexts[gles3CurrentThreadHash()] = eglDefaultContext;

    if (eglMakeCurrent(eglDisplay, eglDefaultSurface, eglDefaultSurface, eglDefaultContext)) {
        eglCurrentDrawSurface = eglDefaultSurface;
        eglCurrentReadSurface = eglDefaultSurface;
        eglCurrentContext = eglDefaultContext;
    }
    bindContextToThread();
    return true;
}

void GLES3GPUContext::destroy() {
    if (eglDisplay != EGL_NO_DISPLAY) {
        // Released first, because EGL puts off destroying a surface or context while it is
        // current.
        if (eglMakeCurrent(eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT)) {
            eglCurrentDrawSurface = EGL_NO_SURFACE;
            eglCurrentReadSurface = EGL_NO_SURFACE;
            eglCurrentContext = EGL_NO_CONTEXT;
        }
        if (eglDefaultSurface != EGL_NO_SURFACE) {
            eglDestroySurface(eglDisplay, eglDefaultSurface);
            eglDefaultSurface = EGL_NO_SURFACE;
        }
        for (auto &entry : sharedContexts) {
            // The default context is in this map too, under the initializing thread's hash; it is
            // skipped here and destroyed once below.
            if (entry.second != eglDefaultContext) eglDestroyContext(eglDisplay, entry.second);
        }
        sharedContexts.clear();
        if (eglDefaultContext != EGL_NO_CONTEXT) {
            eglDestroyContext(eglDisplay, eglDefaultContext);
            eglDefaultContext = EGL_NO_CONTEXT;
        }
        eglTerminate(eglDisplay);
        eglDisplay = EGL_NO_DISPLAY;
    }
    sharedContexts.clear();
    gles3UnloadLibraries();
}

void GLES3GPUContext::makeCurrent(bool bound) {
    if (bound) {
        if (eglMakeCurrent(eglDisplay, eglDefaultSurface, eglDefaultSurface, eglDefaultContext)) {
            eglCurrentDrawSurface = eglDefaultSurface;
            eglCurrentReadSurface = eglDefaultSurface;
            eglCurrentContext = eglDefaultContext;
        }
        bindContextToThread();
    } else {
        eglMakeCurrent(eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        // eglCurrentContext is kept on purpose of a later bind: bindSurfaces then finds a
        // different context current and binds this one again, on whichever thread calls it.
        eglCurrentDrawSurface = EGL_NO_SURFACE;
        eglCurrentReadSurface = EGL_NO_SURFACE;
    }
}

void GLES3GPUContext::bindSurfaces(GLES3GPUSwapchain *drawSwapchain, GLES3GPUSwapchain *readSwapchain) {
    // A null swapchain means keep the surface already bound on that side.
    EGLSurface draw = drawSwapchain ? drawSwapchain->eglSurface : eglCurrentDrawSurface;
    EGLSurface read = readSwapchain ? readSwapchain->eglSurface : eglCurrentReadSurface;
    // Asks EGL rather than the stored field, because the current context belongs to the calling
    // thread: on a new thread the surfaces may match while no context is current.
    EGLContext current = eglGetCurrentContext();
    if (draw == eglCurrentDrawSurface && read == eglCurrentReadSurface && current == eglCurrentContext) return;
    if (eglMakeCurrent(eglDisplay, draw, read, eglCurrentContext)) {
        eglCurrentDrawSurface = draw;
        eglCurrentReadSurface = read;
    }
    // GL state belongs to the context, so a mere change of surface needs no reset.
    if (current != eglCurrentContext) bindContextToThread();
}

void GLES3GPUContext::present(const GLES3GPUSwapchain *swapchain) {
    if (!swapchain || swapchain->eglSurface == EGL_NO_SURFACE) return;
    if (swapchain->swapInterval != eglCurrentInterval) {
        if (!eglSwapInterval(eglDisplay, swapchain->swapInterval)) {
            QZ_LOGE_AT_SOURCE("eglSwapInterval() - FAILED.");
        }
        // Recorded even after a failure, so a refused interval is logged once and not on every
        // frame.
        eglCurrentInterval = swapchain->swapInterval;
    }
    auto *target = const_cast<GLES3GPUSwapchain *>(swapchain);
    // eglSwapBuffers needs the surface bound to the calling thread's current context.
    bindSurfaces(target, target);
    eglSwapBuffers(eglDisplay, swapchain->eglSurface);
}

void GLES3GPUContext::bindContextToThread() {
    // Rows are taken as tightly packed. Three RGB8 pixels are 9 bytes, which GL's initial
    // alignment of 4 would step over as 12.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glActiveTexture(GL_TEXTURE0);

    // Scissor, culling and depth tests are switched on here, though a fresh GL context has them
    // off.
    glEnable(GL_SCISSOR_TEST);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    glDisable(GL_SAMPLE_COVERAGE);

    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);

    for (GLenum face : {GL_FRONT, GL_BACK}) {
        glStencilFuncSeparate(face, GL_ALWAYS, 1, 0xffffffffU);
        glStencilOpSeparate(face, GL_KEEP, GL_KEEP, GL_KEEP);
        glStencilMaskSeparate(face, 0xffffffffU);
    }
    glDisable(GL_STENCIL_TEST);

    glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
    glDisable(GL_BLEND);
    glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
    glBlendFuncSeparate(GL_ONE, GL_ZERO, GL_ONE, GL_ZERO);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glBlendColor(0.0F, 0.0F, 0.0F, 0.0F);

    glUseProgram(0);
    // Comes before the buffers are unbound: the element array binding is part of the vertex array,
    // so clearing it with one still bound would strip that array of its index buffer.
    glBindVertexArray(0);
    for (GLenum target : {GL_ARRAY_BUFFER, GL_ELEMENT_ARRAY_BUFFER, GL_PIXEL_PACK_BUFFER, GL_PIXEL_UNPACK_BUFFER,
                          GL_TRANSFORM_FEEDBACK_BUFFER, GL_UNIFORM_BUFFER, GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER}) {
        glBindBuffer(target, 0);
    }
    // These targets arrived with OpenGL ES 3.1; on a 3.0 context they would raise GL_INVALID_ENUM.
    if (constants && constants->glMinorVersion != 0) {
        for (GLenum target : {GL_ATOMIC_COUNTER_BUFFER, GL_DRAW_INDIRECT_BUFFER, GL_DISPATCH_INDIRECT_BUFFER,
                              GL_SHADER_STORAGE_BUFFER}) {
            glBindBuffer(target, 0);
        }
        glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, 0);
    }
    // Clears texture unit 0 only, the one made active above.
    for (GLenum target : {GL_TEXTURE_2D, GL_TEXTURE_3D, GL_TEXTURE_2D_ARRAY, GL_TEXTURE_CUBE_MAP}) {
        glBindTexture(target, 0);
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);

    if (constants && constants->fbfLevel == 3) glEnable(GL_FRAMEBUFFER_FETCH_NONCOHERENT_QCOM);

    // The calls above went straight to GL, so whatever the cache remembered can no longer be
    // relied on.
    if (stateCache) stateCache->reset();

    uint64_t thread = gles3CurrentThreadHash();
    // Vertex arrays are not shared between contexts, and their lookup keys mix in this hash, so it
    // must be current before the next draw.
    if (constants) constants->currentThread = thread;
    QZ_LOGD("EGL context bounded to thread %llx", static_cast<unsigned long long>(thread));
}

} // namespace qz::gfx

#pragma once

// Run-time entry points of EGL and OpenGL ES 3. Nothing of the backend links against either library: the
// libraries are opened by name and every function the backend calls is a process-wide pointer filled by name.
// The Khronos headers are used for their types and enums only.

#ifndef EGL_EGL_PROTOTYPES
#define EGL_EGL_PROTOTYPES 0
#endif
#ifndef GL_GLES_PROTOTYPES
#define GL_GLES_PROTOTYPES 0
#endif
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl32.h>
#include <GLES2/gl2ext.h>

namespace qz::gfx {

// EGL entry points the backend calls; every one must resolve.
#define QZ_GLES3_EGL_REQUIRED(X)                              \
    X(PFNEGLGETPROCADDRESSPROC, eglGetProcAddress)            \
    X(PFNEGLBINDAPIPROC, eglBindAPI)                          \
    X(PFNEGLCHOOSECONFIGPROC, eglChooseConfig)                \
    X(PFNEGLCREATECONTEXTPROC, eglCreateContext)              \
    X(PFNEGLCREATEPBUFFERSURFACEPROC, eglCreatePbufferSurface) \
    X(PFNEGLCREATEWINDOWSURFACEPROC, eglCreateWindowSurface)  \
    X(PFNEGLDESTROYCONTEXTPROC, eglDestroyContext)            \
    X(PFNEGLDESTROYSURFACEPROC, eglDestroySurface)            \
    X(PFNEGLGETCONFIGATTRIBPROC, eglGetConfigAttrib)          \
    X(PFNEGLGETCURRENTCONTEXTPROC, eglGetCurrentContext)      \
    X(PFNEGLGETDISPLAYPROC, eglGetDisplay)                    \
    X(PFNEGLGETERRORPROC, eglGetError)                        \
    X(PFNEGLINITIALIZEPROC, eglInitialize)                    \
    X(PFNEGLMAKECURRENTPROC, eglMakeCurrent)                  \
    X(PFNEGLQUERYSTRINGPROC, eglQueryString)                  \
    X(PFNEGLSWAPBUFFERSPROC, eglSwapBuffers)                  \
    X(PFNEGLSWAPINTERVALPROC, eglSwapInterval)                \
    X(PFNEGLTERMINATEPROC, eglTerminate)

// EGL entry points used only when present (the display of a platform without a window system).
#define QZ_GLES3_EGL_OPTIONAL(X) X(PFNEGLGETPLATFORMDISPLAYEXTPROC, eglGetPlatformDisplayEXT)

// OpenGL ES 2.0 entry points the backend calls; every one must resolve.
#define QZ_GLES3_GLES2_REQUIRED(X)                                    \
    X(PFNGLACTIVETEXTUREPROC, glActiveTexture)                        \
    X(PFNGLATTACHSHADERPROC, glAttachShader)                          \
    X(PFNGLBINDBUFFERPROC, glBindBuffer)                              \
    X(PFNGLBINDFRAMEBUFFERPROC, glBindFramebuffer)                    \
    X(PFNGLBINDRENDERBUFFERPROC, glBindRenderbuffer)                  \
    X(PFNGLBINDTEXTUREPROC, glBindTexture)                            \
    X(PFNGLBLENDCOLORPROC, glBlendColor)                              \
    X(PFNGLBLENDEQUATIONSEPARATEPROC, glBlendEquationSeparate)        \
    X(PFNGLBLENDFUNCSEPARATEPROC, glBlendFuncSeparate)                \
    X(PFNGLBUFFERDATAPROC, glBufferData)                              \
    X(PFNGLBUFFERSUBDATAPROC, glBufferSubData)                        \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, glCheckFramebufferStatus)      \
    X(PFNGLCLEARPROC, glClear)                                        \
    X(PFNGLCLEARCOLORPROC, glClearColor)                              \
    X(PFNGLCLEARDEPTHFPROC, glClearDepthf)                            \
    X(PFNGLCLEARSTENCILPROC, glClearStencil)                          \
    X(PFNGLCOLORMASKPROC, glColorMask)                                \
    X(PFNGLCOMPILESHADERPROC, glCompileShader)                        \
    X(PFNGLCOMPRESSEDTEXSUBIMAGE2DPROC, glCompressedTexSubImage2D)    \
    X(PFNGLCREATEPROGRAMPROC, glCreateProgram)                        \
    X(PFNGLCREATESHADERPROC, glCreateShader)                          \
    X(PFNGLCULLFACEPROC, glCullFace)                                  \
    X(PFNGLDELETEBUFFERSPROC, glDeleteBuffers)                        \
    X(PFNGLDELETEFRAMEBUFFERSPROC, glDeleteFramebuffers)              \
    X(PFNGLDELETEPROGRAMPROC, glDeleteProgram)                        \
    X(PFNGLDELETERENDERBUFFERSPROC, glDeleteRenderbuffers)            \
    X(PFNGLDELETESHADERPROC, glDeleteShader)                          \
    X(PFNGLDELETETEXTURESPROC, glDeleteTextures)                      \
    X(PFNGLDEPTHFUNCPROC, glDepthFunc)                                \
    X(PFNGLDEPTHMASKPROC, glDepthMask)                                \
    X(PFNGLDETACHSHADERPROC, glDetachShader)                          \
    X(PFNGLDISABLEPROC, glDisable)                                    \
    X(PFNGLDRAWARRAYSPROC, glDrawArrays)                              \
    X(PFNGLDRAWELEMENTSPROC, glDrawElements)                          \
    X(PFNGLENABLEPROC, glEnable)                                      \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, glEnableVertexAttribArray)    \
    X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, glFramebufferRenderbuffer)    \
    X(PFNGLFRAMEBUFFERTEXTURE2DPROC, glFramebufferTexture2D)          \
    X(PFNGLFRONTFACEPROC, glFrontFace)                                \
    X(PFNGLGENBUFFERSPROC, glGenBuffers)                              \
    X(PFNGLGENFRAMEBUFFERSPROC, glGenFramebuffers)                    \
    X(PFNGLGENRENDERBUFFERSPROC, glGenRenderbuffers)                  \
    X(PFNGLGENTEXTURESPROC, glGenTextures)                            \
    X(PFNGLGENERATEMIPMAPPROC, glGenerateMipmap)                      \
    X(PFNGLGETACTIVEATTRIBPROC, glGetActiveAttrib)                    \
    X(PFNGLGETACTIVEUNIFORMPROC, glGetActiveUniform)                  \
    X(PFNGLGETATTRIBLOCATIONPROC, glGetAttribLocation)                \
    X(PFNGLGETINTEGERVPROC, glGetIntegerv)                            \
    X(PFNGLGETPROGRAMINFOLOGPROC, glGetProgramInfoLog)                \
    X(PFNGLGETPROGRAMIVPROC, glGetProgramiv)                          \
    X(PFNGLGETSHADERINFOLOGPROC, glGetShaderInfoLog)                  \
    X(PFNGLGETSHADERIVPROC, glGetShaderiv)                            \
    X(PFNGLGETSTRINGPROC, glGetString)                                \
    X(PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation)              \
    X(PFNGLGETUNIFORMIVPROC, glGetUniformiv)                          \
    X(PFNGLLINEWIDTHPROC, glLineWidth)                                \
    X(PFNGLLINKPROGRAMPROC, glLinkProgram)                            \
    X(PFNGLPIXELSTOREIPROC, glPixelStorei)                            \
    X(PFNGLPOLYGONOFFSETPROC, glPolygonOffset)                        \
    X(PFNGLREADPIXELSPROC, glReadPixels)                              \
    X(PFNGLRENDERBUFFERSTORAGEPROC, glRenderbufferStorage)            \
    X(PFNGLSCISSORPROC, glScissor)                                    \
    X(PFNGLSHADERSOURCEPROC, glShaderSource)                          \
    X(PFNGLSTENCILFUNCSEPARATEPROC, glStencilFuncSeparate)            \
    X(PFNGLSTENCILMASKSEPARATEPROC, glStencilMaskSeparate)            \
    X(PFNGLSTENCILOPSEPARATEPROC, glStencilOpSeparate)                \
    X(PFNGLTEXIMAGE2DPROC, glTexImage2D)                              \
    X(PFNGLTEXSUBIMAGE2DPROC, glTexSubImage2D)                        \
    X(PFNGLUNIFORM1IVPROC, glUniform1iv)                              \
    X(PFNGLUNIFORM4FVPROC, glUniform4fv)                              \
    X(PFNGLUSEPROGRAMPROC, glUseProgram)                              \
    X(PFNGLVERTEXATTRIBPOINTERPROC, glVertexAttribPointer)            \
    X(PFNGLVIEWPORTPROC, glViewport)

// Extension entry points; called only when their extension (or multisampled storage) is in use.
#define QZ_GLES3_GLES2_OPTIONAL(X)                                                    \
    X(PFNGLFRAMEBUFFERTEXTURE2DMULTISAMPLEEXTPROC, glFramebufferTexture2DMultisampleEXT) \
    X(PFNGLRENDERBUFFERSTORAGEMULTISAMPLEEXTPROC, glRenderbufferStorageMultisampleEXT)   \
    X(PFNGLINSERTEVENTMARKEREXTPROC, glInsertEventMarkerEXT)                          \
    X(PFNGLPUSHGROUPMARKEREXTPROC, glPushGroupMarkerEXT)                              \
    X(PFNGLPOPGROUPMARKEREXTPROC, glPopGroupMarkerEXT)                                \
    X(PFNGLFRAMEBUFFERFETCHBARRIEREXTPROC, glFramebufferFetchBarrierEXT)              \
    X(PFNGLFRAMEBUFFERFETCHBARRIERQCOMPROC, glFramebufferFetchBarrierQCOM)

// OpenGL ES 3.0 to 3.2 entry points the backend calls; every one must resolve.
#define QZ_GLES3_GLES3_REQUIRED(X)                                        \
    X(PFNGLBEGINQUERYPROC, glBeginQuery)                                  \
    X(PFNGLBINDBUFFERBASEPROC, glBindBufferBase)                          \
    X(PFNGLBINDBUFFERRANGEPROC, glBindBufferRange)                        \
    X(PFNGLBINDIMAGETEXTUREPROC, glBindImageTexture)                      \
    X(PFNGLBINDSAMPLERPROC, glBindSampler)                                \
    X(PFNGLBINDVERTEXARRAYPROC, glBindVertexArray)                        \
    X(PFNGLBLITFRAMEBUFFERPROC, glBlitFramebuffer)                        \
    X(PFNGLCLEARBUFFERFVPROC, glClearBufferfv)                            \
    X(PFNGLCOMPRESSEDTEXSUBIMAGE3DPROC, glCompressedTexSubImage3D)        \
    X(PFNGLDELETEQUERIESPROC, glDeleteQueries)                            \
    X(PFNGLDELETESAMPLERSPROC, glDeleteSamplers)                          \
    X(PFNGLDELETEVERTEXARRAYSPROC, glDeleteVertexArrays)                  \
    X(PFNGLDISPATCHCOMPUTEPROC, glDispatchCompute)                        \
    X(PFNGLDISPATCHCOMPUTEINDIRECTPROC, glDispatchComputeIndirect)        \
    X(PFNGLDRAWARRAYSINSTANCEDPROC, glDrawArraysInstanced)                \
    X(PFNGLDRAWBUFFERSPROC, glDrawBuffers)                                \
    X(PFNGLDRAWELEMENTSINSTANCEDPROC, glDrawElementsInstanced)            \
    X(PFNGLENDQUERYPROC, glEndQuery)                                      \
    X(PFNGLGENQUERIESPROC, glGenQueries)                                  \
    X(PFNGLGENSAMPLERSPROC, glGenSamplers)                                \
    X(PFNGLGENVERTEXARRAYSPROC, glGenVertexArrays)                        \
    X(PFNGLGETACTIVEUNIFORMBLOCKNAMEPROC, glGetActiveUniformBlockName)    \
    X(PFNGLGETINTEGERI_VPROC, glGetIntegeri_v)                            \
    X(PFNGLGETINTERNALFORMATIVPROC, glGetInternalformativ)                \
    X(PFNGLGETPROGRAMBINARYPROC, glGetProgramBinary)                      \
    X(PFNGLGETPROGRAMINTERFACEIVPROC, glGetProgramInterfaceiv)            \
    X(PFNGLGETPROGRAMRESOURCENAMEPROC, glGetProgramResourceName)          \
    X(PFNGLGETPROGRAMRESOURCEIVPROC, glGetProgramResourceiv)              \
    X(PFNGLGETQUERYOBJECTUIVPROC, glGetQueryObjectuiv)                    \
    X(PFNGLINVALIDATEFRAMEBUFFERPROC, glInvalidateFramebuffer)            \
    X(PFNGLMAPBUFFERRANGEPROC, glMapBufferRange)                          \
    X(PFNGLMEMORYBARRIERPROC, glMemoryBarrier)                            \
    X(PFNGLMEMORYBARRIERBYREGIONPROC, glMemoryBarrierByRegion)            \
    X(PFNGLPROGRAMBINARYPROC, glProgramBinary)                            \
    X(PFNGLREADBUFFERPROC, glReadBuffer)                                  \
    X(PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC, glRenderbufferStorageMultisample) \
    X(PFNGLSAMPLERPARAMETERFPROC, glSamplerParameterf)                    \
    X(PFNGLSAMPLERPARAMETERIPROC, glSamplerParameteri)                    \
    X(PFNGLTEXSTORAGE2DPROC, glTexStorage2D)                              \
    X(PFNGLTEXSTORAGE2DMULTISAMPLEPROC, glTexStorage2DMultisample)        \
    X(PFNGLTEXSTORAGE3DPROC, glTexStorage3D)                              \
    X(PFNGLTEXSTORAGE3DMULTISAMPLEPROC, glTexStorage3DMultisample)        \
    X(PFNGLTEXSUBIMAGE3DPROC, glTexSubImage3D)                            \
    X(PFNGLUNIFORMBLOCKBINDINGPROC, glUniformBlockBinding)                \
    X(PFNGLUNMAPBUFFERPROC, glUnmapBuffer)                                \
    X(PFNGLVERTEXATTRIBDIVISORPROC, glVertexAttribDivisor)

#define QZ_GLES3_DECLARE_PROC(type, name) extern type name;
QZ_GLES3_EGL_REQUIRED(QZ_GLES3_DECLARE_PROC)
QZ_GLES3_EGL_OPTIONAL(QZ_GLES3_DECLARE_PROC)
QZ_GLES3_GLES2_REQUIRED(QZ_GLES3_DECLARE_PROC)
QZ_GLES3_GLES2_OPTIONAL(QZ_GLES3_DECLARE_PROC)
QZ_GLES3_GLES3_REQUIRED(QZ_GLES3_DECLARE_PROC)
#undef QZ_GLES3_DECLARE_PROC

// Library names opened at run time.
inline constexpr const char *kGLES3EGLLibraryName = "libEGL.so.1";
inline constexpr const char *kGLES3GLESLibraryName = "libGLESv2.so.2";

using GLES3ProcResolver = void *(*)(const char *name);
// Sees every entry point as it is filled and returns what to store: the resolved address, a wrapper (tracing)
// or null (a test that withholds an entry point). Null filter = store what was resolved.
using GLES3ProcFilter = void *(*)(const char *name, void *resolved);

// Opens both libraries and fills the three tables. False when a library does not open (nothing is logged) or
// when an entry point the backend calls did not resolve (logged with its name): the backend never calls
// through an empty pointer. A library that did open stays open until gles3UnloadLibraries.
bool gles3LoadLibraries();
// Closes both libraries; true when every close that was attempted succeeded. The tables keep their values, except
// eglGetProcAddress, which is emptied so that the resolver never calls into a freed library.
bool gles3UnloadLibraries();
// eglGetProcAddress first (once filled), then the EGL library's own exports; null when neither knows the name or
// the EGL library is not loaded.
void *gles3GetProcAddress(const char *name);

void eglLoadProcs(GLES3ProcResolver resolver);
void gles3LoadGLES2Procs(GLES3ProcResolver resolver);
void gles3LoadGLES3Procs(GLES3ProcResolver resolver);

// The first required entry point (EGL, then GLES2, then GLES3 order) whose table entry is empty, or null.
const char *gles3FirstMissingProc();

void gles3SetProcFilter(GLES3ProcFilter filter);

} // namespace qz::gfx

// A minimal GLES3 program drawing N lit boxes on an SDL window, the reference bench/frame_boxes.py sets the
// engine's boxes scene against. It loads libEGL and libGLESv2 at run time as the engine does, draws one box mesh
// N times with one of three ways of giving each box its world matrix:
//   uniform  - glUniformMatrix4fv before each draw;
//   block    - one uniform buffer per box, bound before its draw (as the engine keeps its models' blocks);
//   range    - every box's block in one uniform buffer, its range bound before its draw (a dynamic offset);
//   vectors  - the 224 bytes of the engine's per-model block (two mat4 and six vec4) as one uniform vec4[14],
//              set by one glUniform4fv before each draw;
//   instanced - the world matrices as an instanced vertex stream, one draw for all boxes.
// It prints "FIRST_SWAP_EPOCH_MS <ms since the epoch>" once its first frame is swapped (bench/startup_and_frames.py
// sets the engine's start-up against the time from exec to that line), "CPU_MARK <frame>" after the warm-up and after the measured frames (the script samples the
// process's CPU at those lines), "FPS <value>" over the measured frames and "DRAWS <draws per frame>".
//
//     bench_raw_boxes --mode=uniform|block|range|vectors|instanced --boxes=N --frames=F [--warmup=W]
//                     [--width=W --height=H]

#include <EGL/egl.h>
#include <GLES3/gl3.h>
#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

#define RAW_EGL_FUNCTIONS(X)                                                                                           \
    X(eglGetDisplay) X(eglInitialize) X(eglChooseConfig) X(eglBindAPI) X(eglCreateContext) X(eglCreateWindowSurface) \
    X(eglMakeCurrent) X(eglSwapBuffers) X(eglSwapInterval) X(eglTerminate)

#define RAW_GL_FUNCTIONS(X)                                                                                            \
    X(glCreateShader) X(glShaderSource) X(glCompileShader) X(glGetShaderiv) X(glGetShaderInfoLog) X(glCreateProgram)   \
    X(glAttachShader) X(glLinkProgram) X(glGetProgramiv) X(glGetProgramInfoLog) X(glUseProgram)                        \
    X(glGetUniformLocation) X(glGetUniformBlockIndex) X(glUniformBlockBinding) X(glUniformMatrix4fv) X(glUniform3f)    \
    X(glUniform4fv) X(glGenBuffers) X(glBindBuffer) X(glBufferData) X(glBindBufferBase) X(glBindBufferRange)           \
    X(glGenVertexArrays) X(glBindVertexArray) X(glEnableVertexAttribArray) X(glVertexAttribPointer)                    \
    X(glVertexAttribDivisor) X(glDrawElements) X(glDrawElementsInstanced) X(glViewport) X(glClearColor) X(glClear)     \
    X(glEnable) X(glGetAttribLocation) X(glScissor) X(glInvalidateFramebuffer)

#define RAW_DECLARE(name) decltype(&::name) p_##name = nullptr;
RAW_EGL_FUNCTIONS(RAW_DECLARE)
RAW_GL_FUNCTIONS(RAW_DECLARE)
#undef RAW_DECLARE

bool load() {
    void *egl = dlopen("libEGL.so.1", RTLD_NOW | RTLD_LOCAL);
    void *gles = dlopen("libGLESv2.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!egl || !gles) return false;
    bool ok = true;
#define RAW_LOAD_EGL(name) ok = ok && (p_##name = reinterpret_cast<decltype(p_##name)>(dlsym(egl, #name)));
#define RAW_LOAD_GL(name) ok = ok && (p_##name = reinterpret_cast<decltype(p_##name)>(dlsym(gles, #name)));
    RAW_EGL_FUNCTIONS(RAW_LOAD_EGL)
    RAW_GL_FUNCTIONS(RAW_LOAD_GL)
#undef RAW_LOAD_EGL
#undef RAW_LOAD_GL
    return ok;
}

const char *kVertexCommon = "#version 300 es\nprecision highp float;\n"
                            "layout(std140) uniform Camera { mat4 viewProj; vec4 lightDir; };\n";
const char *kVertexUniform = "uniform mat4 world;\n"
                             "in vec3 a_position;\nin vec3 a_normal;\nout vec3 v_normal;\n"
                             "void main() { v_normal = mat3(world) * a_normal;\n"
                             "  gl_Position = viewProj * world * vec4(a_position, 1.0); }\n";
const char *kVertexBlock = "layout(std140) uniform Local { mat4 world; mat4 worldIT; };\n"
                           "in vec3 a_position;\nin vec3 a_normal;\nout vec3 v_normal;\n"
                           "void main() { v_normal = mat3(world) * a_normal;\n"
                           "  gl_Position = viewProj * world * vec4(a_position, 1.0); }\n";
// It reads every vector (the normal through the inverse transpose, plus the six others, zeros), so that the
// compiler keeps the whole array and each glUniform4fv sets all 224 bytes.
const char *kVertexVectors = "uniform vec4 local[14];\n"
                             "in vec3 a_position;\nin vec3 a_normal;\nout vec3 v_normal;\n"
                             "void main() { mat4 world = mat4(local[0], local[1], local[2], local[3]);\n"
                             "  mat4 worldIT = mat4(local[4], local[5], local[6], local[7]);\n"
                             "  vec4 rest = local[8] + local[9] + local[10] + local[11] + local[12] + local[13];\n"
                             "  v_normal = mat3(worldIT) * a_normal + rest.xyz;\n"
                             "  gl_Position = viewProj * world * vec4(a_position, 1.0); }\n";
const char *kVertexInstanced = "in vec3 a_position;\nin vec3 a_normal;\nin vec4 a_world0;\nin vec4 a_world1;\n"
                               "in vec4 a_world2;\nout vec3 v_normal;\n"
                               "void main() { mat4 world = mat4(a_world0, a_world1, a_world2, vec4(0, 0, 0, 1));\n"
                               "  world = transpose(world);\n"
                               "  v_normal = mat3(world) * a_normal;\n"
                               "  gl_Position = viewProj * world * vec4(a_position, 1.0); }\n";
const char *kFragment = "#version 300 es\nprecision highp float;\n"
                        "layout(std140) uniform Camera { mat4 viewProj; vec4 lightDir; };\n"
                        "in vec3 v_normal;\nout vec4 fragColor;\n"
                        "void main() { float d = max(dot(normalize(v_normal), -lightDir.xyz), 0.0);\n"
                        "  fragColor = vec4(vec3(0.95, 0.55, 0.15) * (0.3 + 0.7 * d), 1.0); }\n";

GLuint compile(GLenum type, const std::string &source) {
    GLuint shader = p_glCreateShader(type);
    const char *text = source.c_str();
    p_glShaderSource(shader, 1, &text, nullptr);
    p_glCompileShader(shader);
    GLint ok = 0;
    p_glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048];
        p_glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        std::fprintf(stderr, "shader: %s\n", log);
        std::exit(1);
    }
    return shader;
}

struct Mat4 {
    float m[16];
};

Mat4 multiply(const Mat4 &a, const Mat4 &b) { // column-major a * b
    Mat4 r{};
    for (int c = 0; c < 4; ++c) {
        for (int row = 0; row < 4; ++row) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += a.m[k * 4 + row] * b.m[c * 4 + k];
            r.m[c * 4 + row] = s;
        }
    }
    return r;
}

// The same layout as the script's scene: a square grid centred on the origin, every box turned alike.
Mat4 worldOf(int i, int n) {
    const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
    const float spacing = 1.5F;
    const float x = (static_cast<float>(i % columns) - (columns - 1) / 2.0F) * spacing;
    const float y = (static_cast<float>(i / columns) - (columns - 1) / 2.0F) * spacing;
    // A fixed turn about (1, 1, 0)/sqrt(2) by 0.6 radians, as the quaternion the script sets.
    const float angle = 0.6F, s = std::sin(angle / 2) / std::sqrt(2.0F);
    const float qx = s, qy = s, qz = 0, qw = std::cos(angle / 2);
    Mat4 w{{1 - 2 * (qy * qy + qz * qz), 2 * (qx * qy + qz * qw), 2 * (qx * qz - qy * qw), 0,
            2 * (qx * qy - qz * qw), 1 - 2 * (qx * qx + qz * qz), 2 * (qy * qz + qx * qw), 0,
            2 * (qx * qz + qy * qw), 2 * (qy * qz - qx * qw), 1 - 2 * (qx * qx + qy * qy), 0, x, y, 0, 1}};
    return w;
}

Mat4 viewProjection(int n, float aspect) {
    const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
    const float extent = columns * 1.5F;
    const float distance = extent / 2 / std::tan(22.5F * 3.14159265F / 180) * 1.1F;
    const float nearPlane = 1, farPlane = 1000;
    const float f = 1 / std::tan(22.5F * 3.14159265F / 180);
    Mat4 proj{{f / aspect, 0, 0, 0, 0, f, 0, 0, 0, 0, (farPlane + nearPlane) / (nearPlane - farPlane), -1, 0, 0,
               2 * farPlane * nearPlane / (nearPlane - farPlane), 0}};
    Mat4 view{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -distance, 1}};
    return multiply(proj, view);
}

const char *option(int argc, char **argv, const char *name, const char *fallback) {
    const size_t length = std::strlen(name);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], name, length) == 0 && argv[i][length] == '=') return argv[i] + length + 1;
    }
    return fallback;
}

// What the frames draw into: the window's EGL surface and context.
struct Gl {
    EGLDisplay display{nullptr};
    EGLSurface surface{nullptr};
    EGLContext context{nullptr};
};

// An X11 window of the size through SDL, with a GLES 3 context current on its surface and no vsync; false with
// its message written when any step fails.
bool openWindow(int width, int height, SDL_Window *&window, Gl &gl) {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
        return false;
    }
    window = SDL_CreateWindow("raw-boxes", 0, 0, width, height, SDL_WINDOW_SHOWN);
    SDL_SysWMinfo wm;
    SDL_VERSION(&wm.version);
    if (!window || !SDL_GetWindowWMInfo(window, &wm) || wm.subsystem != SDL_SYSWM_X11) {
        std::fprintf(stderr, "no X11 window: %s\n", SDL_GetError());
        return false;
    }
    gl.display = p_eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (!p_eglInitialize(gl.display, nullptr, nullptr)) return false;
    // The configuration the engine asks for: a colour buffer with alpha, 24-bit depth, 8-bit stencil.
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_WINDOW_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT,
                                       EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                                       EGL_DEPTH_SIZE, 24, EGL_STENCIL_SIZE, 8, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!p_eglChooseConfig(gl.display, configAttributes, &config, 1, &count) || count == 0) return false;
    p_eglBindAPI(EGL_OPENGL_ES_API);
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 3, EGL_NONE};
    gl.context = p_eglCreateContext(gl.display, config, EGL_NO_CONTEXT, contextAttributes);
    gl.surface =
        p_eglCreateWindowSurface(gl.display, config, static_cast<EGLNativeWindowType>(wm.info.x11.window), nullptr);
    if (!gl.context || !gl.surface || !p_eglMakeCurrent(gl.display, gl.surface, gl.surface, gl.context)) return false;
    p_eglSwapInterval(gl.display, 0);
    return true;
}

// The program of the mode, linked and in use, with its blocks bound (the camera at 0, a box's block at 1); 0 when
// it does not link.
GLuint linkProgram(const std::string &mode) {
    const bool blocks = mode == "block" || mode == "range";
    const char *vertexBody = mode == "uniform"   ? kVertexUniform
                             : blocks            ? kVertexBlock
                             : mode == "vectors" ? kVertexVectors
                                                 : kVertexInstanced;
    GLuint program = p_glCreateProgram();
    p_glAttachShader(program, compile(GL_VERTEX_SHADER, std::string(kVertexCommon) + vertexBody));
    p_glAttachShader(program, compile(GL_FRAGMENT_SHADER, kFragment));
    p_glLinkProgram(program);
    GLint linked = 0;
    p_glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) return 0;
    p_glUseProgram(program);
    p_glUniformBlockBinding(program, p_glGetUniformBlockIndex(program, "Camera"), 0);
    if (blocks) p_glUniformBlockBinding(program, p_glGetUniformBlockIndex(program, "Local"), 1);
    return program;
}

// The box as the engine's primitive makes it, in a vertex array of the program's inputs.
void uploadBox(GLuint program) {
    // The box as the engine's primitive makes it: per face the corner it starts at, the corner along u and the
    // corner along v; four vertices (position, normal) and two triangles a face, counter-clockwise from outside.
    std::vector<float> vertices;
    std::vector<uint16_t> indices;
    const float corners[8][3] = {{-0.5F, -0.5F, 0.5F}, {0.5F, -0.5F, 0.5F}, {0.5F, 0.5F, 0.5F}, {-0.5F, 0.5F, 0.5F},
                                 {0.5F, -0.5F, -0.5F}, {-0.5F, -0.5F, -0.5F}, {-0.5F, 0.5F, -0.5F}, {0.5F, 0.5F, -0.5F}};
    struct Face {
        int c0, c1, c2;
        float normal[3];
    };
    const Face faces[6] = {{2, 3, 1, {0, 0, 1}}, {1, 4, 2, {1, 0, 0}},  {4, 5, 7, {0, 0, -1}},
                           {5, 0, 6, {-1, 0, 0}}, {1, 0, 4, {0, -1, 0}}, {7, 6, 2, {0, 1, 0}}};
    for (const Face &f : faces) {
        const auto base = static_cast<uint16_t>(vertices.size() / 6);
        for (int iy = 0; iy <= 1; ++iy) {
            for (int ix = 0; ix <= 1; ++ix) {
                for (int k = 0; k < 3; ++k) {
                    vertices.push_back(corners[f.c0][k] + ix * (corners[f.c1][k] - corners[f.c0][k]) +
                                       iy * (corners[f.c2][k] - corners[f.c0][k]));
                }
                for (float n : f.normal) vertices.push_back(n);
            }
        }
        for (int i : {0, 1, 2, 2, 1, 3}) indices.push_back(static_cast<uint16_t>(base + i));
    }
    GLuint vao = 0, vbo = 0, ibo = 0;
    p_glGenVertexArrays(1, &vao);
    p_glBindVertexArray(vao);
    p_glGenBuffers(1, &vbo);
    p_glBindBuffer(GL_ARRAY_BUFFER, vbo);
    p_glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(),
                   GL_STATIC_DRAW);
    const auto position = static_cast<GLuint>(p_glGetAttribLocation(program, "a_position"));
    const auto normal = static_cast<GLuint>(p_glGetAttribLocation(program, "a_normal"));
    p_glEnableVertexAttribArray(position);
    p_glVertexAttribPointer(position, 3, GL_FLOAT, GL_FALSE, 24, nullptr);
    p_glEnableVertexAttribArray(normal);
    p_glVertexAttribPointer(normal, 3, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<const void *>(12));
    p_glGenBuffers(1, &ibo);
    p_glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    p_glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 2), indices.data(),
                   GL_STATIC_DRAW);
}

// What a frame reads per box: the per-box blocks (the block and range modes), the instance rows (instanced) or
// the vectors of the vectors mode.
struct PerBox {
    std::vector<GLuint> locals;
    std::vector<float> vectors;
};
constexpr GLsizeiptr kRangeStride = 256; // a multiple of GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT on every driver
// The vectors mode's per-box 224 bytes: the world matrix, its inverse transpose (the same here, a rotation
// and a translation) and six vec4 of zeros, as the engine's block holds them.
constexpr int kLocalVectors = 14;

PerBox uploadPerBox(const std::string &mode, int boxes, GLuint program, const std::vector<Mat4> &worlds) {
    PerBox out;
    std::vector<GLuint> &locals = out.locals;
    if (mode == "range") {
        std::vector<float> all(static_cast<size_t>(boxes) * kRangeStride / sizeof(float));
        for (int i = 0; i < boxes; ++i) {
            std::memcpy(&all[static_cast<size_t>(i) * kRangeStride / sizeof(float)], worlds[i].m, 64);
            std::memcpy(&all[static_cast<size_t>(i) * kRangeStride / sizeof(float) + 16], worlds[i].m, 64);
        }
        locals.resize(1);
        p_glGenBuffers(1, locals.data());
        p_glBindBuffer(GL_UNIFORM_BUFFER, locals[0]);
        p_glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(all.size() * sizeof(float)), all.data(), GL_STATIC_DRAW);
    } else if (mode == "block") {
        locals.resize(static_cast<size_t>(boxes));
        p_glGenBuffers(boxes, locals.data());
        for (int i = 0; i < boxes; ++i) {
            p_glBindBuffer(GL_UNIFORM_BUFFER, locals[i]);
            float block[32];
            std::memcpy(block, worlds[i].m, sizeof worlds[i].m);
            std::memcpy(block + 16, worlds[i].m, sizeof worlds[i].m);
            p_glBufferData(GL_UNIFORM_BUFFER, sizeof block, block, GL_STATIC_DRAW);
        }
    } else if (mode == "instanced") {
        std::vector<float> rows;
        for (const Mat4 &w : worlds) {
            for (int r = 0; r < 3; ++r) {
                for (int c = 0; c < 4; ++c) rows.push_back(w.m[c * 4 + r]);
            }
        }
        GLuint instances = 0;
        p_glGenBuffers(1, &instances);
        p_glBindBuffer(GL_ARRAY_BUFFER, instances);
        p_glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(rows.size() * sizeof(float)), rows.data(),
                       GL_STATIC_DRAW);
        const char *names[] = {"a_world0", "a_world1", "a_world2"};
        for (int r = 0; r < 3; ++r) {
            const auto location = static_cast<GLuint>(p_glGetAttribLocation(program, names[r]));
            p_glEnableVertexAttribArray(location);
            p_glVertexAttribPointer(location, 4, GL_FLOAT, GL_FALSE, 48, reinterpret_cast<const void *>(16 * r));
            p_glVertexAttribDivisor(location, 1);
        }
    }
    std::vector<float> &vectors = out.vectors;
    if (mode == "vectors") {
        vectors.assign(static_cast<size_t>(boxes) * kLocalVectors * 4, 0.0F);
        for (int i = 0; i < boxes; ++i) {
            std::memcpy(&vectors[static_cast<size_t>(i) * kLocalVectors * 4], worlds[i].m, 64);
            std::memcpy(&vectors[static_cast<size_t>(i) * kLocalVectors * 4 + 16], worlds[i].m, 64);
        }
    }
    return out;
}

// The camera block at binding 0: the view-projection that frames the boxes and the light's direction.
void uploadCamera(int boxes, float aspect) {
    float camera[20];
    std::memcpy(camera, viewProjection(boxes, aspect).m, 64);
    const float light[3] = {-0.5F, -0.7F, -0.6F};
    const float length = std::sqrt(light[0] * light[0] + light[1] * light[1] + light[2] * light[2]);
    for (int k = 0; k < 3; ++k) camera[16 + k] = light[k] / length;
    camera[19] = 0;
    GLuint cameraBuffer = 0;
    p_glGenBuffers(1, &cameraBuffer);
    p_glBindBuffer(GL_UNIFORM_BUFFER, cameraBuffer);
    p_glBufferData(GL_UNIFORM_BUFFER, sizeof camera, camera, GL_STATIC_DRAW);
    p_glBindBufferBase(GL_UNIFORM_BUFFER, 0, cameraBuffer);
}

// Clears and draws every box each frame, warm-up frames first; answers the seconds the measured frames took. The
// state is the engine's in its forward pass: the scissor test on, its box the window, and depth and stencil
// invalidated once the boxes are drawn (the pass does not keep them).
double runFrames(const std::string &mode, const Gl &gl, const PerBox &perBox, const std::vector<Mat4> &worlds,
                 GLint worldLocation, int boxes, int width, int height, int warmup, int frames) {
    p_glEnable(GL_DEPTH_TEST);
    p_glEnable(GL_CULL_FACE);
    p_glViewport(0, 0, width, height);
    p_glEnable(GL_SCISSOR_TEST);
    p_glScissor(0, 0, width, height);
    const GLenum depthStencil[] = {GL_DEPTH, GL_STENCIL};
    p_glClearColor(0.1F, 0.12F, 0.18F, 1);
    std::chrono::steady_clock::time_point started;
    for (int frame = 0; frame < warmup + frames; ++frame) {
        if (frame == warmup) {
            std::printf("CPU_MARK %d\n", frame);
            std::fflush(stdout);
            started = std::chrono::steady_clock::now();
        }
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
        }
        p_glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        if (mode == "instanced") {
            p_glDrawElementsInstanced(GL_TRIANGLES, 36, GL_UNSIGNED_SHORT, nullptr, boxes);
        } else {
            for (int i = 0; i < boxes; ++i) {
                if (mode == "uniform") {
                    p_glUniformMatrix4fv(worldLocation, 1, GL_FALSE, worlds[i].m);
                } else if (mode == "vectors") {
                    p_glUniform4fv(worldLocation, kLocalVectors, &perBox.vectors[static_cast<size_t>(i) * kLocalVectors * 4]);
                } else if (mode == "range") {
                    p_glBindBufferRange(GL_UNIFORM_BUFFER, 1, perBox.locals[0], kRangeStride * i, 128);
                } else {
                    p_glBindBufferBase(GL_UNIFORM_BUFFER, 1, perBox.locals[i]);
                }
                p_glDrawElements(GL_TRIANGLES, 36, GL_UNSIGNED_SHORT, nullptr);
            }
        }
        p_glInvalidateFramebuffer(GL_DRAW_FRAMEBUFFER, 2, depthStencil);
        p_eglSwapBuffers(gl.display, gl.surface);
        if (frame == 0) {
            const auto epoch = std::chrono::system_clock::now().time_since_epoch();
            std::printf("FIRST_SWAP_EPOCH_MS %lld\n",
                        static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(epoch).count()));
            std::fflush(stdout);
        }
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

} // namespace

int main(int argc, char **argv) {
    const std::string mode = option(argc, argv, "--mode", "uniform");
    const int boxes = std::atoi(option(argc, argv, "--boxes", "1000"));
    const int frames = std::atoi(option(argc, argv, "--frames", "300"));
    const int warmup = std::atoi(option(argc, argv, "--warmup", "60"));
    const int width = std::atoi(option(argc, argv, "--width", "1280"));
    const int height = std::atoi(option(argc, argv, "--height", "1024"));
    if (mode != "uniform" && mode != "block" && mode != "range" && mode != "vectors" &&
        mode != "instanced") {
        std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
        return 2;
    }
    if (!load()) {
        std::fprintf(stderr, "libEGL.so.1 or libGLESv2.so.2 could not be loaded\n");
        return 1;
    }
    SDL_Window *window = nullptr;
    Gl gl;
    if (!openWindow(width, height, window, gl)) return 1;
    const GLuint program = linkProgram(mode);
    if (program == 0) return 1;
    uploadBox(program);
    std::vector<Mat4> worlds;
    for (int i = 0; i < boxes; ++i) worlds.push_back(worldOf(i, boxes));
    const PerBox perBox = uploadPerBox(mode, boxes, program, worlds);
    const GLint worldLocation = p_glGetUniformLocation(program, mode == "vectors" ? "local" : "world");
    uploadCamera(boxes, static_cast<float>(width) / static_cast<float>(height));
    const double seconds = runFrames(mode, gl, perBox, worlds, worldLocation, boxes, width, height, warmup, frames);
    std::printf("CPU_MARK %d\n", warmup + frames);
    std::printf("FPS %.3f\n", frames / seconds);
    std::printf("DRAWS %d\n", mode == "instanced" ? 1 : boxes);
    std::fflush(stdout);
    p_eglMakeCurrent(gl.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    p_eglTerminate(gl.display);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}

#pragma once

// The custom pipeline on the machine's GL drawing pictures that a test computes from the geometry and the shaders'
// arithmetic, off screen (EGL's surfaceless platform, the target read back) or into a window (an SDL window on a
// private X server, the window's contents read back from the server). Both kinds of test run the same set-up: the
// fixture holds the device, the root with its custom pipeline and the effects, and names the target each
// picture's last pass draws into, which in the window is the window's swapchain. Images are compared top row
// first; a failing comparison leaves the actual, expected and difference images as PNG files beside the test log.

#include <gtest/gtest.h>

#include <unistd.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "assets/EffectAsset.h"
#include "bindings/manual/ImageComparison.h"
#include "bindings/manual/XServerSupport.h"
#include "core/QZObject.h"
#include "renderer/gfx-device/GfxTestSupport.h"
#include "renderer/gfx-device/Swapchain.h"
#include "renderer/gfx-device/Texture.h"
#include "renderer/gfx-gles3/GLES3Device.h"
#include "renderer/gfx-gles3/GLES3GPUStateCache.h"
#include "renderer/pipeline/PipelineStateManager.h"
#include "renderer/pipeline/custom/LayoutGraphWriter.h"
#include "renderer/pipeline/custom/NativeExecutor.h"
#include "renderer/pipeline/custom/NativePipeline.h"
#include "renderer/pipeline/custom/NativeProgramLibrary.h"
#include "scene/Material.h"
#include "scene/RenderWindow.h"
#include "scene/Root.h"

namespace qz::render::pictures {

using Rgba = std::array<int, 4>;

enum class Surface { Offscreen, Window };

// The resource names of the window and of its depth-stencil planes in the graphs.
constexpr const char *kWindow = "window";
constexpr const char *kWindowDepth = "window-depth";

// The image of a picture given pixel by pixel, (x, y) with row 0 at the bottom as GL counts rows.
template <typename F>
qztest::RgbaImage computed(uint32_t width, uint32_t height, F pixel) {
    qztest::RgbaImage image;
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.pixels.resize(static_cast<size_t>(width) * height * 4);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const Rgba p = pixel(x, y);
            for (int c = 0; c < 4; ++c) {
                image.pixels[((height - 1 - y) * static_cast<size_t>(width) + x) * 4 + c] = static_cast<uint8_t>(p[c]);
            }
        }
    }
    return image;
}

// The pixel (x, y), row 0 at the bottom, of an image kept top row first.
inline Rgba pixelOf(const qztest::RgbaImage &image, uint32_t x, uint32_t y) {
    const uint8_t *p = &image.pixels[((image.height - 1 - y) * static_cast<size_t>(image.width) + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

class CustomPictures : public testing::Test {
protected:
    explicit CustomPictures(Surface where) : surface(where) {}

    void SetUp() override {
        if (surface == Surface::Window) {
            if (!qztest::hasTool("Xvfb") || !qztest::hasTool("import")) GTEST_SKIP() << "Xvfb or import missing";
            if (!server.start()) GTEST_SKIP() << "Xvfb did not start";
            // SDL and EGL's default display both connect to the display the environment names.
            if (const char *display = std::getenv("DISPLAY")) formerDisplay = display;
            setenv("DISPLAY", server.display.c_str(), 1);
            displayReplaced = true;
            ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
            sdlStarted = true;
        }
        gfx::DeviceInfo info;
        info.bindingMappingInfo = gfx::defaultBindingMappingInfo;
        owned = std::make_unique<gfx::GLES3Device>();
        ASSERT_TRUE(owned->initialize(info)) << "the GLES3 device did not start";
        device = owned.get();
        if (surface == Surface::Window) {
            ASSERT_FALSE(device->context()->surfaceless) << "the device is not on the X server's display";
        }
        module = Factory::init(device, test::layout::fixtureBytes("forward"));
        ASSERT_NE(module, nullptr);
        library = static_cast<NativeProgramLibrary *>(getProgramLibrary());
        root = std::make_unique<Root>(device);
        root->initialize();
        ASSERT_TRUE(root->setRenderPipeline(nullptr));
        pipeline = dynamic_cast<NativePipeline *>(root->getPipeline());
        ASSERT_NE(pipeline, nullptr);
    }

    void TearDown() override {
        releaseScene();
        materials.clear();
        for (const IntrusivePtr<EffectAsset> &effect : effects) EffectAsset::remove(effect.get());
        effects.clear();
        root.reset();
        textures.clear();
        pipeline::PipelineStateManager::destroyAll();
        if (module != nullptr) Factory::destroy(module);
        QZObject::deferredDestroy();
        if (swapchain != nullptr) {
            swapchain->destroy();
            delete swapchain;
        }
        if (device != nullptr) device->destroy();
        owned.reset();
        if (window != nullptr) SDL_DestroyWindow(window);
        if (sdlStarted) SDL_Quit();
        if (!shotFolder.empty()) std::filesystem::remove_all(shotFolder);
        server.stop();
        if (displayReplaced) {
            if (formerDisplay.empty()) {
                unsetenv("DISPLAY");
            } else {
                setenv("DISPLAY", formerDisplay.c_str(), 1);
            }
        }
    }

    // What a picture with models releases before the root goes.
    virtual void releaseScene() {}

    // The picture's size: in the window, the window of that size with its swapchain and render window.
    void openSurface(uint32_t w, uint32_t h) {
        width = w;
        height = h;
        if (surface != Surface::Window || window != nullptr) return;
        window = SDL_CreateWindow("custom pictures", 0, 0, static_cast<int>(w), static_cast<int>(h), SDL_WINDOW_SHOWN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        SDL_SysWMinfo wm;
        SDL_VERSION(&wm.version);
        ASSERT_TRUE(SDL_GetWindowWMInfo(window, &wm)) << SDL_GetError();
        ASSERT_EQ(wm.subsystem, SDL_SYSWM_X11);
        xWindow = static_cast<uintptr_t>(wm.info.x11.window);
        for (int i = 0; i < 10; ++i) SDL_PumpEvents();
        gfx::SwapchainInfo swapchainInfo;
        swapchainInfo.windowHandle = reinterpret_cast<void *>(xWindow);
        swapchainInfo.width = w;
        swapchainInfo.height = h;
        swapchain = device->createSwapchain(swapchainInfo);
        ASSERT_NE(swapchain, nullptr);
        scene::IRenderWindowInfo windowInfo;
        windowInfo.width = w;
        windowInfo.height = h;
        windowInfo.swapchain = swapchain;
        const gfx::Format format = swapchain->getColorTexture()->getFormat();
        windowInfo.renderPassInfo.colorAttachments.push_back(gfx::ColorAttachment{format});
        windowInfo.renderPassInfo.depthStencilAttachment.format = gfx::Format::DEPTH_STENCIL;
        onScreen = root->createWindow(windowInfo);
        ASSERT_NE(onScreen, nullptr);
        shotFolder = std::filesystem::temp_directory_path() / ("qz-custom-pictures-" + std::to_string(getpid()));
        std::filesystem::create_directories(shotFolder);
    }

    bool inWindow() const { return surface == Surface::Window; }

    // The target a picture's last pass draws into: the window, or the off-screen target of this name.
    const char *output(const char *offscreen) const { return inWindow() ? kWindow : offscreen; }

    // Adds the target `output(offscreen)` names to the setup, with the depth-stencil target `depthStencil` when
    // one is named: in the window, the window's own.
    void addOutput(const char *offscreen, const char *depthStencil = nullptr) {
        if (inWindow()) {
            pipeline->addRenderWindow(kWindow, swapchain->getColorTexture()->getFormat(), width, height, onScreen,
                                      depthStencil != nullptr ? depthStencil : kWindowDepth);
            return;
        }
        pipeline->addRenderTarget(offscreen, gfx::Format::RGBA8, width, height, kResidencyManaged);
        if (depthStencil != nullptr) {
            pipeline->addDepthStencil(depthStencil, gfx::Format::DEPTH_STENCIL, width, height, kResidencyManaged);
        }
    }

    // Adds `output(offscreen)` as the pass's colour target, cleared to `clear`. The window's framebuffer has depth
    // and stencil planes that the draws' depth test reads even where a pass names no depth-stencil target, so in
    // the window the pass clears them as a frame of a game does.
    void addOutputTarget(RenderPassBuilder &pass, const char *offscreen, const gfx::Color &clear) {
        pass.addRenderTarget(output(offscreen), gfx::LoadOp::CLEAR, gfx::StoreOp::STORE, clear);
        if (inWindow()) pass.addDepthStencil(kWindowDepth, gfx::LoadOp::CLEAR, gfx::StoreOp::DISCARD, 1.0F, 0, 6);
    }

    void addTarget(const char *name, gfx::SampleCount samples = gfx::SampleCount::X1) {
        pipeline->addRenderTarget(name, gfx::Format::RGBA8, width, height, kResidencyManaged);
        if (samples != gfx::SampleCount::X1) {
            pipeline->updateResource(name, gfx::Format::RGBA8, width, height, 1, 1, 1, samples);
        }
    }

    // One frame of the graph the last setup left, with no error line; in the window, presented.
    void drawFrame() {
        if (inWindow()) device->acquire({swapchain});
        const std::string log = gfx::test::captureLog([&] { executeRenderGraph(*pipeline, pipeline->renderGraph); });
        EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
        if (inWindow()) {
            device->present();
            SDL_PumpEvents();
        }
    }

    // What the surface shows, top row first: the off-screen target `offscreen` read back, or the window's contents
    // as the X server holds them.
    qztest::RgbaImage read(const char *offscreen) {
        if (inWindow()) {
            char id[32];
            std::snprintf(id, sizeof(id), "0x%lx", static_cast<unsigned long>(xWindow));
            const std::filesystem::path file = shotFolder / "shot.rgb";
            qztest::runTool(std::string("import -window ") + id + " -depth 8 rgb:" + file.string(),
                            {"DISPLAY=" + server.display, "PATH=/usr/bin:/bin"}, shotFolder);
            const std::string bytes = qztest::readAll(file);
            EXPECT_EQ(bytes.size(), static_cast<size_t>(width) * height * 3) << "the window's shot";
            return qztest::imageFrom(bytes, static_cast<int>(width), static_cast<int>(height), 3, false);
        }
        gfx::Texture *texture = pipeline->resourceGraph.textureOf(pipeline->resourceGraph.find(offscreen));
        std::string pixels(static_cast<size_t>(width) * height * 4, '\0');
        if (texture == nullptr) {
            ADD_FAILURE() << offscreen << " has no texture";
        } else {
            gfx::BufferTextureCopy region;
            region.texExtent = {width, height, 1};
            uint8_t *destinations[] = {reinterpret_cast<uint8_t *>(pixels.data())};
            device->copyTextureToBuffers(texture, destinations, &region, 1);
        }
        return qztest::imageFrom(pixels, static_cast<int>(width), static_cast<int>(height), 4, true);
    }

    qztest::RgbaImage drawAndRead(const char *offscreen) {
        drawFrame();
        return read(offscreen);
    }

    // Compares all four channels off screen; the window's shot has no alpha.
    void expectImage(const std::string &name, const qztest::RgbaImage &actual, const qztest::RgbaImage &expected,
                     int tolerance) const {
        const std::string where = inWindow() ? "window-" : "offscreen-";
        const qztest::ImageComparison result =
            qztest::compareImages(where + name, actual, expected, inWindow() ? 3 : 4, tolerance, 0.0);
        EXPECT_TRUE(result.matches) << result.report;
    }

    // An effect of one pass and one program, registered with the assets and the program library.
    EffectAsset *effect(const IShaderInfo &shader, IPassInfoFull pass = {}) {
        IntrusivePtr<EffectAsset> made = new EffectAsset();
        made->setName(shader.name + "-effect");
        pass.program = shader.name;
        ITechniqueInfo technique;
        technique.passes = {pass};
        made->setTechniques({technique});
        made->setShaders({shader});
        EffectAsset::registerAsset(made.get());
        library->registerEffect(made.get());
        effects.push_back(made);
        return made.get();
    }

    // A device texture the picture's graphs name, held until the root has gone.
    gfx::Texture *keep(gfx::Texture *texture) {
        textures.emplace_back(texture);
        return texture;
    }

    Material *material(EffectAsset *of, const MacroRecord &defines = {}) {
        IMaterialInfo info;
        info.effectAsset = of;
        info.defines = defines;
        IntrusivePtr<Material> m = new Material();
        m->initialize(info);
        materials.push_back(m);
        return m.get();
    }

    // A material whose program draws the full-screen quad with these shaders and states, culling nothing.
    Material *quadMaterial(const std::string &name, const std::string &vs, const std::string &fs,
                           IPassInfoFull pass = {}, const std::vector<std::string> &sampledSlots = {}) {
        IShaderInfo shader;
        shader.name = name;
        shader.hash = static_cast<uint32_t>(1000 + effects.size());
        shader.glsl3 = {vs, fs, {}};
        shader.attributes = {IAttributeInfo{"a_position", gfx::Format::RG32F, false, 0, false, 0, {}},
                             IAttributeInfo{"a_texCoord", gfx::Format::RG32F, false, 0, false, 1, {}}};
        for (const std::string &slot : sampledSlots) shader.builtins.globals.samplerTextures.push_back({slot, {}});
        shader.descriptors.resize(2);
        RasterizerStateInfo rasterizer;
        rasterizer.cullMode = gfx::CullMode::NONE;
        pass.rasterizerState = rasterizer;
        return material(effect(shader, pass));
    }

    // In the window, a last pass that copies the off-screen target `from` texel for texel into the window, for
    // pictures whose passes cannot draw into a window's swapchain (attachments read as subpass inputs); off
    // screen, nothing.
    void showInWindow(const char *from) {
        if (!inWindow()) return;
        if (showMaterial == nullptr) {
            showMaterial = quadMaterial("show-in-window", quadVertexShader(""),
                                        "precision highp float;\nuniform sampler2D qz_shadowMap;\nout vec4 colour;\n"
                                        "void main() {\n"
                                        "  colour = texelFetch(qz_shadowMap, ivec2(gl_FragCoord.xy), 0);\n}\n",
                                        {}, {"qz_shadowMap"});
        }
        addOutput(kWindow);
        std::unique_ptr<RenderPassBuilder> pass(pipeline->addRenderPass(width, height, "default"));
        addOutputTarget(*pass, kWindow, {1, 0, 1, 1});
        pass->addTexture(from, "qz_shadowMap", nullptr, 0);
        std::unique_ptr<RenderQueueBuilder>(pass->addQueue(0, "default", ""))->addFullscreenQuad(showMaterial, 0, 0);
    }

    // The full-screen quad's corners span clip space; `place` moves `p` (and the depth `z`) to where a draw goes.
    static std::string quadVertexShader(const std::string &place) {
        return "precision highp float;\nin vec2 a_position;\nin vec2 a_texCoord;\nout vec2 v_uv;\n"
               "void main() {\n  vec2 p = a_position;\n  float z = 0.0;\n  v_uv = a_texCoord;\n" +
               place + "\n  gl_Position = vec4(p, z, 1.0);\n}\n";
    }

    const Surface surface;
    qztest::XServer server;
    std::string formerDisplay;
    bool displayReplaced{false};
    bool sdlStarted{false};
    SDL_Window *window{nullptr};
    uintptr_t xWindow{0};
    std::filesystem::path shotFolder;
    std::unique_ptr<gfx::GLES3Device> owned;
    gfx::GLES3Device *device{nullptr};
    gfx::Swapchain *swapchain{nullptr};
    scene::RenderWindow *onScreen{nullptr};
    uint32_t width{0};
    uint32_t height{0};
    RenderingModule *module{nullptr};
    NativeProgramLibrary *library{nullptr};
    std::unique_ptr<Root> root;
    NativePipeline *pipeline{nullptr};
    std::vector<IntrusivePtr<EffectAsset>> effects;
    std::vector<IntrusivePtr<Material>> materials;
    std::vector<IntrusivePtr<gfx::Texture>> textures;
    Material *showMaterial{nullptr};
};

} // namespace qz::render::pictures

// CPU cost of small draws issued straight to the GLES3 device (headless, through its immediate command buffer):
// one frame of N draws of a 3-vertex triangle into a 64 x 64 target, each draw re-binding its pipeline state and
// input assembler as the engine does. Reported per draw ("per_draw").

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "renderer/gfx-device/DeviceManager.h"
#include "renderer/gfx-gles3/GLES3Device.h"
#include "renderer/gfx-gles3/GLES3Loader.h"

namespace {

using namespace qz::gfx;

// Holds what the frames draw with. `ok` turns true only at the constructor's last line, so an
// early return on a failed device start leaves it false, and the benchmark checks it before using
// the other members.
struct Scene {
    GLES3Device *device{nullptr};
    qz::IntrusivePtr<Buffer> vertices;
    qz::IntrusivePtr<InputAssembler> ia;
    qz::IntrusivePtr<Texture> target;
    qz::IntrusivePtr<RenderPass> pass;
    qz::IntrusivePtr<Framebuffer> framebuffer;
    qz::IntrusivePtr<Shader> shader;
    qz::IntrusivePtr<PipelineState> pso;
    bool ok{false};

    Scene() {
        device = new GLES3Device();
        DeviceInfo info;
        info.bindingMappingInfo = defaultBindingMappingInfo;
        if (!device->initialize(info)) return;

        // Three vertices of two floats: 24 bytes at a stride of 8. The legs are 0.2 long in clip
        // space, about 6.4 pixels on the 64-pixel target, which keeps the fragment work of a draw
        // small.
        const float data[] = {-0.1F, -0.1F, 0.1F, -0.1F, -0.1F, 0.1F};
        BufferInfo vb;
        vb.usage = BufferUsageBit::VERTEX;
        vb.memUsage = MemoryUsageBit::DEVICE;
        vb.size = sizeof(data);
        vb.stride = 8;
        vertices = device->createBuffer(vb);
        vertices->update(data, sizeof(data));
        InputAssemblerInfo iaInfo;
        iaInfo.attributes = {{"a_position", Format::RG32F, false, 0, false, 0}};
        iaInfo.vertexBuffers = {vertices.get()};
        ia = device->createInputAssembler(iaInfo);
        DrawInfo draw;
        draw.vertexCount = 3;
        ia->setDrawInfo(draw);

        TextureInfo t;
        t.format = Format::RGBA8;
        t.width = t.height = 64;
        t.usage = TextureUsageBit::COLOR_ATTACHMENT;
        target = device->createTexture(t);
        RenderPassInfo rp;
        ColorAttachment color;
        color.format = Format::RGBA8;
        rp.colorAttachments.push_back(color);
        pass = device->createRenderPass(rp);
        FramebufferInfo fb;
        fb.renderPass = pass;
        fb.colorTextures.push_back(target.get());
        framebuffer = device->createFramebuffer(fb);

        ShaderInfo si;
        si.name = "bench";
        si.stages = {{ShaderStageFlagBit::VERTEX, "in vec2 a_position; void main() { gl_Position = vec4(a_position, 0.0, 1.0); }"},
                     {ShaderStageFlagBit::FRAGMENT, "precision mediump float; out vec4 c; void main() { c = vec4(1.0); }"}};
        shader = device->createShader(si);
        PipelineStateInfo ps;
        ps.shader = shader.get();
        ps.renderPass = pass.get();
        // The same attribute list as the input assembler's, so the state and the vertex data agree
        // on `a_position`.
        ps.inputState.attributes = iaInfo.attributes;
        pso = device->createPipelineState(ps);
        ok = true;
    }

    // Members are destroyed only after this body has run, which would be after the device is
    // deleted. The references are therefore dropped by hand first, users before what they were
    // built from.
    ~Scene() {
        pso = nullptr;
        shader = nullptr;
        framebuffer = nullptr;
        pass = nullptr;
        target = nullptr;
        ia = nullptr;
        vertices = nullptr;
        device->destroy();
        delete device;
    }
};

// Built on the first call and shared by the runs of all three draw counts, so set-up is not timed.
Scene &scene() {
    static Scene s;
    return s;
}

void BM_GLES3DirectDraws(benchmark::State &state) {
    Scene &s = scene();
    if (!s.ok) {
        state.SkipWithError("GLES3 device did not start");
        return;
    }
    const auto draws = static_cast<uint32_t>(state.range(0));
    const Color clear{0.0F, 0.0F, 0.0F, 1.0F};
    CommandBuffer *cmd = s.device->getCommandBuffer();
    for (auto _ : state) {
        cmd->begin();
        cmd->beginRenderPass(s.pass, s.framebuffer, Rect{0, 0, 64, 64}, &clear, 1.0F, 0);
        for (uint32_t i = 0; i < draws; ++i) {
            cmd->bindPipelineState(s.pso);
            cmd->bindInputAssembler(s.ia);
            cmd->draw(s.ia);
        }
        cmd->endRenderPass();
        cmd->end();
        s.device->getQueue()->submit(&cmd, 1);
        s.device->present();
        // Let the driver finish the frame so that queued work does not pile up across iterations.
        uint8_t pixel[4];
        // Reads one RGBA8 texel, which fills the 4 bytes of `pixel`. The copy is inside the timed
        // loop, so its cost is spread over the frame's draws and weighs most at 100 draws.
        BufferTextureCopy region;
        region.texExtent = {1, 1, 1};
        uint8_t *out[] = {pixel};
        s.device->copyTextureToBuffers(s.target, out, &region, 1);
        benchmark::DoNotOptimize(pixel[0]);
    }
    // The rate multiplies the draws by the iterations and divides by the time; the inversion turns
    // that into seconds per draw. With 1000 draws, a frame of 2 ms reports 2 us.
    state.counters["per_draw"] =
        benchmark::Counter(static_cast<double>(draws), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
// With UseRealTime the wall clock sets both the iteration count and `per_draw`, so time spent
// waiting in a frame counts too.
BENCHMARK(BM_GLES3DirectDraws)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();

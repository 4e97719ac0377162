// Main-thread CPU of 1,000 draws recorded from script (bindPipelineState, bindInputAssembler, draw on the device's
// command buffer through the "gfx" unit) against the same three calls from bare V8 FunctionTemplate callbacks into
// the same command buffer, measured side by side in one run. The device is the engine's: the GLES3 device on EGL's
// surfaceless display behind the device agent, so each call is recorded for the render thread. Each iteration is
// one frame: begin and the render pass in native code, the script loop of kDraws draws, then the pass ends and the
// frame is flushed, submitted and presented, the same on both sides. "per_draw" is the time of one draw's three
// calls; the CPU time is the main thread's.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "BareCallbacks.h"
#include "ScriptLoops.h"
#include "application/EngineDevice.h"
#include "bindings/auto/jsb_gfx_auto.h"
#include "bindings/manual/jsb_gfx_manual.h"
#include "bindings/kit/jsb_kit_rows.h"
#include "renderer/gfx-device/Gfx.h"

namespace {

using namespace qz;

constexpr int kDraws = 1000;

const char *const kVertex = "in vec2 a_position;\nvoid main() { gl_Position = vec4(a_position, 0.0, 1.0); }";
const char *const kFragment =
    "precision mediump float;\nout vec4 fragColor;\nvoid main() { fragColor = vec4(1.0, 0.0, 0.0, 1.0); }";

// What one frame draws with, made in native code once.
struct Scene {
    gfx::Device *device{nullptr};
    gfx::CommandBuffer *cmd{nullptr};
    gfx::RenderPass *pass{nullptr};
    gfx::Framebuffer *framebuffer{nullptr};
    gfx::PipelineState *state{nullptr};
    gfx::InputAssembler *ia{nullptr};
};

Scene makeScene() {
    Scene s;
    s.device = createEngineDevice();
    s.cmd = s.device->getCommandBuffer();
    const std::vector<gfx::Attribute> attributes{{"a_position", gfx::Format::RG32F}};
    gfx::ShaderInfo shaderInfo;
    shaderInfo.name = "bench";
    shaderInfo.stages = {{gfx::ShaderStageFlagBit::VERTEX, kVertex}, {gfx::ShaderStageFlagBit::FRAGMENT, kFragment}};
    shaderInfo.attributes = attributes;
    gfx::Shader *shader = s.device->createShader(shaderInfo);
    gfx::RenderPassInfo passInfo;
    passInfo.colorAttachments.resize(1);
    passInfo.colorAttachments[0].format = gfx::Format::RGBA8;
    s.pass = s.device->createRenderPass(passInfo);
    gfx::TextureInfo textureInfo;
    textureInfo.usage = gfx::TextureUsageBit::COLOR_ATTACHMENT | gfx::TextureUsageBit::TRANSFER_SRC;
    textureInfo.format = gfx::Format::RGBA8;
    textureInfo.width = 16;
    textureInfo.height = 16;
    gfx::Texture *target = s.device->createTexture(textureInfo);
    s.framebuffer = s.device->createFramebuffer(gfx::FramebufferInfo{s.pass, {target}, nullptr, nullptr});
    const float vertices[] = {-1, -1, 1, -1, -1, 1};
    gfx::Buffer *vb = s.device->createBuffer(gfx::BufferInfo{gfx::BufferUsageBit::VERTEX | gfx::BufferUsageBit::TRANSFER_DST,
                                                            gfx::MemoryUsageBit::DEVICE, sizeof(vertices), 8});
    vb->update(vertices, sizeof(vertices));
    gfx::InputAssemblerInfo iaInfo;
    iaInfo.attributes = attributes;
    iaInfo.vertexBuffers = {vb};
    s.ia = s.device->createInputAssembler(iaInfo);
    s.ia->setVertexCount(3);
    gfx::PipelineLayout *layout = s.device->createPipelineLayout(gfx::PipelineLayoutInfo{});
    gfx::PipelineStateInfo stateInfo;
    stateInfo.shader = shader;
    stateInfo.pipelineLayout = layout;
    stateInfo.renderPass = s.pass;
    stateInfo.inputState.attributes = attributes;
    stateInfo.rasterizerState.cullMode = gfx::CullMode::NONE;
    s.state = s.device->createPipelineState(stateInfo);
    return s;
}

Scene &scene() {
    static Scene s = makeScene();
    return s;
}

// ---- bare V8: each object holds its native object in its one internal field -------------------------------------

template <typename T>
T *bareNative(v8::Local<v8::Value> value) {
    if (!value->IsObject()) return nullptr;
    v8::Local<v8::Object> object = value.As<v8::Object>();
    if (object->InternalFieldCount() != 1) return nullptr;
    return static_cast<T *>(object->GetAlignedPointerFromInternalField(0));
}

void bareBindPipelineState(const v8::FunctionCallbackInfo<v8::Value> &info) {
    if (info.Length() != 1) return;
    auto *cmd = bareNative<gfx::CommandBuffer>(info.This());
    if (cmd) cmd->bindPipelineState(bareNative<gfx::PipelineState>(info[0]));
}
void bareBindInputAssembler(const v8::FunctionCallbackInfo<v8::Value> &info) {
    if (info.Length() != 1) return;
    auto *cmd = bareNative<gfx::CommandBuffer>(info.This());
    if (cmd) cmd->bindInputAssembler(bareNative<gfx::InputAssembler>(info[0]));
}
void bareDraw(const v8::FunctionCallbackInfo<v8::Value> &info) {
    if (info.Length() != 1) return;
    auto *cmd = bareNative<gfx::CommandBuffer>(info.This());
    auto *ia = bareNative<gfx::InputAssembler>(info[0]);
    if (cmd && ia) cmd->draw(ia->getDrawInfo());
}

bool registerBare(se::Object *global) {
    v8::Isolate *isolate = v8::Isolate::GetCurrent();
    v8::HandleScope scope(isolate);
    v8::Local<v8::Context> context = isolate->GetCurrentContext();
    v8::Local<v8::ObjectTemplate> holder = v8::ObjectTemplate::New(isolate);
    holder->SetInternalFieldCount(1);
    auto make = [&](void *native) {
        v8::Local<v8::Object> object = holder->NewInstance(context).ToLocalChecked();
        object->SetAlignedPointerInInternalField(0, native);
        return object;
    };
    v8::Local<v8::Object> cmd = make(scene().cmd);
    cmd->Set(context, v8::String::NewFromUtf8Literal(isolate, "bindPipelineState"),
             v8::FunctionTemplate::New(isolate, bareBindPipelineState)->GetFunction(context).ToLocalChecked())
        .Check();
    cmd->Set(context, v8::String::NewFromUtf8Literal(isolate, "bindInputAssembler"),
             v8::FunctionTemplate::New(isolate, bareBindInputAssembler)->GetFunction(context).ToLocalChecked())
        .Check();
    cmd->Set(context, v8::String::NewFromUtf8Literal(isolate, "draw"),
             v8::FunctionTemplate::New(isolate, bareDraw)->GetFunction(context).ToLocalChecked())
        .Check();
    v8::Local<v8::Object> bare = v8::Object::New(isolate);
    bare->Set(context, v8::String::NewFromUtf8Literal(isolate, "cmd"), cmd).Check();
    bare->Set(context, v8::String::NewFromUtf8Literal(isolate, "state"), make(scene().state)).Check();
    bare->Set(context, v8::String::NewFromUtf8Literal(isolate, "ia"), make(scene().ia)).Check();
    return global->handle()->Set(context, v8::String::NewFromUtf8Literal(isolate, "bare"), bare).FromMaybe(false);
}

// ---- the kit: the device's own script objects ---------------------------------------------------------------------

bool registerKit(se::Object *global) {
    se::Object *kit = se::Object::newPlainObject();
    se::Value value;
    jsb::kit::wrap(scene().cmd, value);
    kit->writeProperty("cmd", value);
    jsb::kit::wrap(scene().state, value);
    kit->writeProperty("state", value);
    jsb::kit::wrap(scene().ia, value);
    kit->writeProperty("ia", value);
    global->writeProperty("kit", se::Value(kit));
    se::dropReference(kit);
    return true;
}

se::ScriptEngine *engine() {
    static std::unique_ptr<se::ScriptEngine> instance = [] {
        bench::allowOptimizationRequests();
        scene();
        auto e = std::make_unique<se::ScriptEngine>();
        e->queueRegistration(register_all_gfx);
        e->queueRegistration(register_all_gfx_manual);
        e->queueRegistration(registerKit);
        e->queueRegistration(registerBare);
        e->boot();
        // One loop function per side, so that no call site sees two receiver kinds.
        e->evalString("function drawBare(o, n) { const c = o.cmd, s = o.state, ia = o.ia;"
                      "  for (let i = 0; i < n; ++i) { c.bindPipelineState(s); c.bindInputAssembler(ia); c.draw(ia); } }"
                      "function drawKit(o, n) { const c = o.cmd, s = o.state, ia = o.ia;"
                      "  for (let i = 0; i < n; ++i) { c.bindPipelineState(s); c.bindInputAssembler(ia); c.draw(ia); } }");
        return e;
    }();
    return instance.get();
}

// One frame around the script loop; the same native calls on both sides.
void runFrames(benchmark::State &state, const char *function, const char *receiver) {
    se::ScriptEngine *e = engine();
    Scene &s = scene();
    v8::HandleScope scope(e->isolate());
    bench::LoopCall loop(e, function, receiver, kDraws);
    const gfx::Color clear{0, 0, 1, 1};
    const gfx::Rect area{0, 0, 16, 16};
    auto frame = [&] {
        s.device->acquire(nullptr, 0);
        s.cmd->begin();
        s.cmd->beginRenderPass(s.pass, s.framebuffer, area, &clear, 1, 0);
        loop.call();
        s.cmd->endRenderPass();
        s.cmd->end();
        s.device->flushCommands(&s.cmd, 1);
        s.device->getQueue()->submit(&s.cmd, 1);
        s.device->present();
    };
    // The loop is optimized before it is timed, inside frames (ScriptLoops.h says why); the first frame also
    // compiles the pipeline on the render thread.
    for (int k = 0; k < 3; ++k) frame();
    e->evalString((std::string("%OptimizeFunctionOnNextCall(") + function + ")").c_str());
    frame();
    for (auto _ : state) frame();
    state.counters["per_draw"] = benchmark::Counter(
        static_cast<double>(kDraws), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_DrawsBare(benchmark::State &state) { runFrames(state, "drawBare", "bare"); }
void BM_DrawsKit(benchmark::State &state) { runFrames(state, "drawKit", "kit"); }

} // namespace

BENCHMARK(BM_DrawsBare);
BENCHMARK(BM_DrawsKit);

BENCHMARK_MAIN();

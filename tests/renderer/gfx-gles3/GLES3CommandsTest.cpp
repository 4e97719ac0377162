// Resource, shader-reflection and framebuffer commands on their GPU records, against the machine's GL.

#include <cstring>
#include <map>
#include <span>

#include "renderer/gfx-gles3/GLES3Commands.h"
#include "renderer/gfx-gles3/GLES3TestDevice.h"

namespace qz::gfx {
namespace {

using testing::HasSubstr;
using namespace testing_gles3;

// The tests on this fixture mostly fill GPU records by hand, pass them to the gles3 create,
// resize, acquire or destroy functions with the fixture's device, and compare the fields written
// back with expected values, in places also with what GL reports. The device's state cache is
// shared with the commands, so a test that binds through raw GL calls writes the same names into
// the cache before the command under test runs. The reflection tests further down build real
// shaders and read the sampler units and binding points they were given. The host array test works
// on plain memory and needs no device.
class GLES3CommandsTest : public GLES3DeviceTest {};

TEST_F(GLES3CommandsTest, BufferTargetsAndHostMemory) {
    struct Case {
        BufferUsageBit usage;
        uint32_t target;
        // Both are read straight after creation. The destroy at the end of the loop body must
        // leave the name 0 and the memory null in every row, including rows that had neither.
        bool glName, hostMemory;
    };
    // The rows pair up to show how the usage bits combine. UNIFORM with STORAGE has a GL name at
    // once, while UNIFORM with TRANSFER_DST has its target but no name yet. TRANSFER_DST alone is
    // held in host memory, but with INDIRECT added the record has neither name nor memory, since
    // indirect draws sit in an array of their own.
    const Case cases[] = {
        {BufferUsageBit::VERTEX | BufferUsageBit::UNIFORM, GL_ARRAY_BUFFER, true, false}, // first bit in order wins
        {BufferUsageBit::INDEX | BufferUsageBit::TRANSFER_DST, GL_ELEMENT_ARRAY_BUFFER, true, false},
        {BufferUsageBit::UNIFORM | BufferUsageBit::STORAGE, GL_UNIFORM_BUFFER, true, false},
        {BufferUsageBit::UNIFORM | BufferUsageBit::TRANSFER_DST, GL_UNIFORM_BUFFER, false, false}, // made when needed
        {BufferUsageBit::STORAGE, GL_SHADER_STORAGE_BUFFER, true, false},
        {BufferUsageBit::TRANSFER_DST, 0, false, true},
        {BufferUsageBit::INDIRECT | BufferUsageBit::TRANSFER_DST, 0, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(static_cast<uint32_t>(c.usage));
        GLES3GPUBuffer b;
        b.info.usage = c.usage;
        // The three numbers agree: 4 elements of 16 bytes make 64.
        b.info.size = 64;
        b.info.stride = 16;
        b.count = 4;
        gles3CreateBuffer(device, &b);
        EXPECT_EQ(b.glTarget, c.target);
        EXPECT_EQ(b.glBuffer != 0, c.glName);
        EXPECT_EQ(b.buffer != nullptr, c.hostMemory);
        gles3DestroyBuffer(device, &b);
        EXPECT_EQ(b.glBuffer, 0U);
        EXPECT_EQ(b.buffer, nullptr);
    }
    // Every buffer of the loop is gone by now, so the cache must not remember one. GL may hand a
    // deleted name out again, and a stale entry equal to the new name would make a needed bind
    // look redundant.
    auto *cache = device->stateCache();
    EXPECT_EQ(cache->glArrayBuffer, 0U);
    EXPECT_EQ(cache->glElementArrayBuffer, 0U);
    EXPECT_EQ(cache->glUniformBuffer, 0U);
}

// The arrays of the buffer records through resizes and a copy (a view's record is a copy of its source's): the
// elements kept are the first ones with their values, those added are zeros even where a shrink left old values in
// the room, and a copy holds elements of its own.
TEST(GLES3HostArrayTest, ResizeKeepsTheFirstElementsAndCopiesOwnTheirElements) {
    struct Case {
        size_t from, to;
    };
    // The pairs cover growing from empty, growing, shrinking, shrinking to one, emptying and
    // keeping the size. For {3, 5} the values written are 10, 11, 12 and those expected after the
    // resize are 10, 11, 12, 0, 0.
    const Case cases[] = {{0, 3}, {3, 5}, {5, 2}, {2, 1}, {4, 0}, {3, 3}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " to " << c.to);
        GLES3HostArray<DrawInfo> draws;
        draws.resize(c.from);
        // Values start at 10, so a kept element can't be mistaken for a zeroed one.
        for (size_t i = 0; i < c.from; ++i) draws[i].vertexCount = static_cast<uint32_t>(10 + i);
        draws.resize(c.to);
        ASSERT_EQ(draws.size(), c.to);
        EXPECT_EQ(draws.empty(), c.to == 0);
        EXPECT_EQ(draws.end() - draws.begin(), static_cast<ptrdiff_t>(c.to));
        for (size_t i = 0; i < c.to; ++i) EXPECT_EQ(draws[i].vertexCount, i < c.from ? 10 + i : 0U) << i;
        GLES3HostArray<DrawInfo> copy = draws;
        ASSERT_EQ(copy.size(), c.to);
        // An empty array has no element to write to, and its data pointer says nothing about
        // ownership.
        if (c.to == 0) continue;
        EXPECT_NE(copy.data(), draws.data());
        // Writing through the copy must not show in the source, whose first element is still 10,
        // or 0 in the {0, 3} row where it was added by the resize.
        copy[0].vertexCount = 99;
        EXPECT_EQ(draws[0].vertexCount, c.from > 0 ? 10U : 0U);
    }

    // A host copy: its room taken once for the whole store, bytes given up to a point, then a shorter and a longer
    // size within the room.
    GLES3HostArray<uint8_t> bytes;
    // The room is taken before its address is read; the comparison further down then shows that
    // none of the resizes moved the bytes.
    bytes.reserve(224);
    const uint8_t *room = bytes.data();
    bytes.resize(16);
    // Sixteen bytes are filled and the next resize keeps eight, so bytes 8 to 15 still hold 0xAB
    // in the room. Growing to 64 has to clear those as well as the bytes from 16 on, which the
    // last loop checks.
    for (uint8_t &b : std::span(bytes.data(), 16)) b = 0xAB;
    bytes.resize(8);
    bytes.resize(64);
    EXPECT_EQ(bytes.capacity(), 224U);
    EXPECT_EQ(bytes.data(), room); // growing within the room moves nothing
    for (size_t i = 0; i < 64; ++i) EXPECT_EQ(bytes[i], i < 8 ? 0xAB : 0) << i;
}

// Two separate checks share this test: resizing an indirect buffer, whose contents are an array of
// draws, and destroying a uniform buffer that is still bound to indexed points.
TEST_F(GLES3CommandsTest, IndirectResizeKeepsDrawsAndUniformDestroyUnbindsItsPoints) {
    GLES3GPUBuffer indirect;
    indirect.info.usage = BufferUsageBit::INDIRECT;
    indirect.count = 2;
    indirect.indirects.resize(2);
    indirect.indirects[1].vertexCount = 6;
    gles3CreateBuffer(device, &indirect);
    // The new length is passed through count, so it has to be set before the resize call. Going
    // from 2 to 4 keeps draw 1 with its 6 vertices and adds draws 2 and 3 as zeros.
    indirect.count = 4;
    gles3ResizeBuffer(device, &indirect);
    ASSERT_EQ(indirect.indirects.size(), 4U);
    EXPECT_EQ(indirect.indirects[1].vertexCount, 6U);
    EXPECT_EQ(indirect.indirects[3].vertexCount, 0U);

    GLES3GPUBuffer ubo, other;
    ubo.info.usage = other.info.usage = BufferUsageBit::UNIFORM;
    ubo.info.size = other.info.size = 256;
    gles3CreateBuffer(device, &ubo);
    gles3CreateBuffer(device, &other);
    // Creation may leave a uniform buffer without a GL name until it is needed. Asking for the
    // object here makes the name exist; without it the raw binds below could bind 0 and the test
    // would prove nothing.
    ASSERT_NE(gles3BufferObject(device, &ubo), 0U);
    ASSERT_NE(gles3BufferObject(device, &other), 0U);
    auto *cache = device->stateCache();
    // The buffer to be destroyed sits on points 0 and 3 with the other buffer between them on
    // point 1, so the destroy has to look past the first match and must leave a foreign binding
    // alone.
    for (GLuint point : {0U, 3U}) {
        glBindBufferBase(GL_UNIFORM_BUFFER, point, ubo.glBuffer);
        cache->glBindUBOs[point] = ubo.glBuffer;
    }
    glBindBufferBase(GL_UNIFORM_BUFFER, 1, other.glBuffer);
    cache->glBindUBOs[1] = other.glBuffer;
    // glBindBufferBase also changes the general GL_UNIFORM_BUFFER binding, so after the last call
    // that binding holds the other buffer and the cache has to say the same.
    cache->glUniformBuffer = other.glBuffer;

    gles3DestroyBuffer(device, &ubo);
    EXPECT_EQ(cache->glBindUBOs[0], 0U);
    EXPECT_EQ(cache->glBindUBOs[3], 0U);
    EXPECT_EQ(cache->glBindUBOs[1], other.glBuffer);
    for (GLuint point : {0U, 1U, 3U}) {
        // Starting at -1 keeps a query that writes nothing from passing as an unbound point, since
        // the cast turns it into 0xFFFFFFFF. GL should report 0 on points 0 and 3 and the other
        // buffer on point 1, just as the cache does.
        GLint bound = -1;
        glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, point, &bound);
        EXPECT_EQ(static_cast<uint32_t>(bound), cache->glBindUBOs[point]) << "point " << point;
    }
    gles3DestroyBuffer(device, &other);
}

// Shows which GL object a texture record ends up with: a texture, nothing, a renderbuffer, or a
// cube map whose faces can be viewed one by one.
TEST_F(GLES3CommandsTest, TextureStorageKinds) {
    GLES3GPUTexture multisampled;
    multisampled.info.format = Format::RGBA8;
    multisampled.info.usage = TextureUsageBit::SAMPLED;
    multisampled.info.width = multisampled.info.height = 4;
    multisampled.size = 64;
    multisampled.glSamples = 4;
    gles3CreateTexture(device, &multisampled);
    EXPECT_FALSE(multisampled.useRenderbuffer);
    EXPECT_NE(multisampled.glTexture, 0U); // single-sampled 2D storage: the sample count is not used

    // Width, height and size are left unset, and creation then makes no GL object. That is why
    // this record is missing from the destroy loop at the end.
    GLES3GPUTexture empty;
    empty.info.format = Format::RGBA8;
    empty.info.usage = TextureUsageBit::SAMPLED;
    gles3CreateTexture(device, &empty);
    EXPECT_EQ(empty.glTexture, 0U);
    EXPECT_EQ(empty.glRenderbuffer, 0U);

    GLES3GPUTexture depth;
    depth.info.format = Format::DEPTH;
    // Used as an attachment and not sampled, the depth image can live in a renderbuffer. A shader
    // can't sample a renderbuffer, so adding SAMPLED calls for a texture, as the framebuffer cache
    // test relies on.
    depth.info.usage = TextureUsageBit::DEPTH_STENCIL_ATTACHMENT;
    depth.info.width = depth.info.height = 4;
    depth.size = 64;
    gles3CreateTexture(device, &depth);
    EXPECT_TRUE(depth.useRenderbuffer);
    EXPECT_NE(depth.glRenderbuffer, 0U);

    GLES3GPUTexture cube;
    cube.info.type = TextureType::CUBE;
    cube.info.format = Format::RGBA8;
    cube.info.usage = TextureUsageBit::SAMPLED;
    cube.info.width = cube.info.height = 4;
    cube.info.layerCount = 6;
    // One 4 by 4 face at 4 bytes a texel is 64 bytes, and the cube has six of them.
    cube.size = 64 * 6;
    gles3CreateTexture(device, &cube);
    GLES3GPUTextureView face;
    face.gpuTexture = &cube;
    face.info.type = TextureType::TEX2D;
    // GL orders cube faces +X, -X, +Y, -Y, +Z, -Z with consecutive target values. Layer 4 of a 2D
    // view on the cube is therefore the +Z face, not the cube map target itself.
    face.info.baseLayer = 4;
    gles3CreateTextureView(device, &face);
    EXPECT_EQ(face.glTarget, static_cast<uint32_t>(GL_TEXTURE_CUBE_MAP_POSITIVE_Z));

    // Once the textures are destroyed, no texture unit and no renderbuffer binding in the cache
    // may still name one of them.
    for (GLES3GPUTexture *t : {&multisampled, &depth, &cube}) gles3DestroyTexture(device, t);
    EXPECT_EQ(device->stateCache()->glRenderbuffer, 0U);
    for (uint32_t unit : device->stateCache()->glTextures) EXPECT_EQ(unit, 0U);
}

// Follows one set of streams through gles3AcquireInputAssembler: first the offsets and types
// worked out for its attributes, then which later requests get the same object, the same layout or
// a new one.
TEST_F(GLES3CommandsTest, InputAssemblerPacksStreamsAndRejectsOddIndexStrides) {
    GLES3GPUBuffer stream0, stream1, index;
    stream0.info.stride = 16;
    // 11, 12 and later 13 are plain numbers, not names made by GL. Nothing is drawn here; they
    // only have to be told apart in the layout.
    stream0.glBuffer = 11;
    stream1.info.stride = 8;
    stream1.glBuffer = 12;
    // GL index types are 1, 2 or 4 bytes wide. A stride of 3 fits none of them, so an error is
    // logged and the index type stays 0, while the vertex layout is still built.
    index.info.stride = 3;
    GLES3GPUInputAssembler made;
    // Offsets are counted per stream. On stream 0, "a" takes 12 bytes from offset 0 and "c"
    // follows at 12 with 4 bytes, which fills the stride of 16. "b" is alone on stream 1 and
    // starts at 0 again, although it is listed between the two.
    made.attributes = std::make_shared<const std::vector<Attribute>>(std::vector<Attribute>{
        {"a", Format::RGB32F, false, 0, false, 0}, {"b", Format::RG32F, false, 1, true, 1},
        {"c", Format::RGBA8, true, 0, false, 2}});
    made.gpuVertexBuffers = {&stream0, &stream1};
    made.gpuIndexBuffer = &index;
    testing::internal::CaptureStdout();
    // A copy is handed over because the acquire takes its argument as an rvalue and the same
    // description is needed again below.
    const std::shared_ptr<GLES3GPUInputAssembler> ia = gles3AcquireInputAssembler(device, GLES3GPUInputAssembler(made));
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(hasLine(log, "Illegal index buffer stride.")) << log;
    EXPECT_EQ(ia->glIndexType, 0U);
    ASSERT_NE(ia->layout, nullptr);
    const auto &glAttribs = ia->layout->glAttribs;
    ASSERT_EQ(glAttribs.size(), 3U);
    EXPECT_EQ(glAttribs[0].offset, 0U);
    EXPECT_EQ(glAttribs[1].offset, 0U);
    EXPECT_EQ(glAttribs[2].offset, 12U);
    EXPECT_EQ(glAttribs[1].glBuffer, 12U);
    EXPECT_EQ(glAttribs[1].stride, 8U);
    EXPECT_TRUE(glAttribs[1].isInstanced);
    EXPECT_EQ(glAttribs[2].glType, static_cast<uint32_t>(GL_UNSIGNED_BYTE));
    EXPECT_EQ(glAttribs[2].count, 4U);

    // The same list over the same buffers: the same GL side. An equal list of its own: another GL side of the same
    // layout. Another buffer: another layout. A buffer at the same address with another serial: another GL side.
    GLES3GPUInputAssembler same = made;
    same.attributes = std::make_shared<const std::vector<Attribute>>(*made.attributes);
    GLES3GPUInputAssembler other = made;
    GLES3GPUBuffer stream2 = stream1;
    stream2.glBuffer = 13;
    // The copied record carries the serial of its source, so it is moved on by one to make this a
    // different buffer by serial as well as by GL name.
    stream2.serial = stream1.serial + 1;
    other.gpuVertexBuffers = {&stream0, &stream2};
    // This capture only swallows the output: the index stride is still 3, and its message was
    // checked above.
    testing::internal::CaptureStdout();
    const std::shared_ptr<GLES3GPUInputAssembler> again = gles3AcquireInputAssembler(device, GLES3GPUInputAssembler(made));
    const std::shared_ptr<GLES3GPUInputAssembler> sameLayout = gles3AcquireInputAssembler(device, std::move(same));
    const std::shared_ptr<GLES3GPUInputAssembler> otherLayout = gles3AcquireInputAssembler(device, std::move(other));
    // The bump has to come after the request that should find the first object again. From here on
    // stream0 has the same address and GL name but counts as another buffer.
    ++stream0.serial;
    const std::shared_ptr<GLES3GPUInputAssembler> renewed = gles3AcquireInputAssembler(device, GLES3GPUInputAssembler(made));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(again, ia);
    EXPECT_NE(sameLayout, ia);
    EXPECT_EQ(sameLayout->layout, ia->layout);
    ASSERT_NE(otherLayout->layout, nullptr);
    EXPECT_NE(otherLayout->layout, ia->layout);
    EXPECT_EQ(otherLayout->layout->glAttribs[1].glBuffer, 13U);
    EXPECT_NE(renewed, ia);
    // The repeated request is left out because it returned the first object itself. Destroying the
    // four distinct ones must leave the device's collection empty.
    for (const auto &each : {ia, sameLayout, otherLayout, renewed}) gles3DestroyInputAssembler(device, each.get());
    EXPECT_TRUE(device->inputAssemblers().empty());
}

// GL barriers make shader writes visible to later reads, so the bits depend on the accesses before
// the barrier as well as on those after it.
TEST_F(GLES3CommandsTest, GeneralBarrierNeedsAPriorWrite) {
    const auto created = [&](AccessFlagBit prev, AccessFlagBit next) {
        GLES3GPUGeneralBarrier barrier;
        barrier.info.prevAccesses = prev;
        barrier.info.nextAccesses = next;
        gles3CreateGeneralBarrier(device, &barrier);
        return barrier;
    };
    // A transfer write is not a shader write, so the vertex buffer read after it asks for no bit
    // in either mask.
    const GLES3GPUGeneralBarrier transferOnly = created(AccessFlagBit::TRANSFER_WRITE, AccessFlagBit::VERTEX_BUFFER);
    EXPECT_EQ(transferOnly.glBarriers, 0U);
    EXPECT_EQ(transferOnly.glBarriersByRegion, 0U);

    // After a shader write the next accesses are split over two masks. glMemoryBarrierByRegion
    // accepts the uniform bit but not the vertex attribute bit, so the latter has to go to the
    // full barrier.
    const GLES3GPUGeneralBarrier shaderWrite =
        created(AccessFlagBit::VERTEX_SHADER_WRITE,
                AccessFlagBit::VERTEX_BUFFER | AccessFlagBit::VERTEX_SHADER_READ_UNIFORM_BUFFER);
    EXPECT_EQ(shaderWrite.glBarriers, static_cast<uint32_t>(GL_VERTEX_ATTRIB_ARRAY_BARRIER_BIT));
    EXPECT_EQ(shaderWrite.glBarriersByRegion, static_cast<uint32_t>(GL_UNIFORM_BARRIER_BIT));
}

// Checks the tables that turn the attachment numbers of a render pass into slots, first with
// resolves and then over two subpasses.
TEST_F(GLES3CommandsTest, RenderPassSlotTables) {
    GLES3GPURenderPass rp;
    rp.info.colorAttachments.resize(4);
    SubpassInfo sub;
    sub.colors = {0, 1};
    sub.resolves = {2, 3};
    rp.info.subpasses = {sub};
    gles3CreateRenderPass(device, &rp);
    EXPECT_EQ(rp.colors, (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(rp.resolves, (std::vector<uint32_t>{2, 3}));
    // Indexed by attachment, this gives the place within colors or resolves. Attachments 0 and 1
    // are entries 0 and 1 of colors; attachments 2 and 3 are entries 0 and 1 of resolves, hence 0,
    // 1, 0, 1.
    EXPECT_EQ(rp.indices, (std::vector<uint32_t>{0, 1, 0, 1}));
    EXPECT_EQ(rp.drawBuffers, (std::vector<std::vector<uint32_t>>{{0, 1}}));

    // A second subpass reading attachment 0 as an input and writing 1.
    GLES3GPURenderPass two;
    two.info.colorAttachments.resize(2);
    two.info.depthStencilAttachment.format = Format::DEPTH_STENCIL;
    SubpassInfo first, second;
    first.colors = {0};
    // The depth-stencil attachment is numbered after the colour attachments, so with two colours
    // it is 2.
    first.depthStencil = 2;
    second.inputs = {0};
    second.colors = {0, 1};
    two.info.subpasses = {first, second};
    gles3CreateRenderPass(device, &two);
    EXPECT_EQ(two.drawBuffers[1], (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(two.depthStencil, 2U);
    EXPECT_EQ(two.indices.back(), 2U);
}

// A combined depth-stencil image has one attachment point but two load operations, so its discards
// are listed per aspect. The store operations are left at their defaults and add nothing to the
// store list.
TEST_F(GLES3CommandsTest, DepthStencilDiscardsAreSeparateInvalidates) {
    GLES3GPUTexture t;
    t.info.format = Format::DEPTH_STENCIL;
    GLES3GPUTextureView view;
    view.gpuTexture = &t;
    DepthStencilAttachment attachment;
    attachment.format = Format::DEPTH_STENCIL;
    attachment.depthLoadOp = attachment.stencilLoadOp = LoadOp::DISCARD;
    GLES3GPUFramebufferObject fbo;
    fbo.bindDepthStencil(&view, 1, attachment);
    EXPECT_EQ(fbo.dsAttachment, static_cast<uint32_t>(GL_DEPTH_STENCIL_ATTACHMENT));
    EXPECT_EQ(fbo.loadInvalidates, (std::vector<uint32_t>{GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT}));
    EXPECT_TRUE(fbo.storeInvalidates.empty());

    GLES3GPUSwapchain swapchain;
    GLES3GPUFramebufferObject window;
    // The swapchain has to be set before bindColor, as the name put in the invalidate list is read
    // before initialize runs. The default framebuffer calls its colour buffer GL_COLOR, where a
    // framebuffer object would use GL_COLOR_ATTACHMENT0.
    window.swapchain = &swapchain;
    ColorAttachment color;
    color.storeOp = StoreOp::DISCARD;
    window.bindColor(&view, 0, 1, color);
    EXPECT_EQ(window.storeInvalidates, (std::vector<uint32_t>{GL_COLOR}));
    window.initialize(device->stateCache());
    EXPECT_EQ(window.glFramebuffer, 0U); // the window's own framebuffer
}

TEST_F(GLES3CommandsTest, FramebufferCacheMakesOneFramebufferPerLevel) {
    // SAMPLED is part of the usage so that the image is a texture. With the attachment bit alone
    // it would be a renderbuffer, and the attachment type asked for below would not be GL_TEXTURE.
    Texture *depth = texture(Format::DEPTH, 4, 4, TextureUsageBit::DEPTH_STENCIL_ATTACHMENT | TextureUsageBit::SAMPLED);
    auto *view = static_cast<GLES3Texture *>(depth)->gpuTextureView();
    auto *cache = device->framebufferCacheMap();
    const uint32_t a = cache->getFramebufferByTexture(view, TextureSubresLayers{});
    // The same view and the same default layers again: the second call must return the framebuffer
    // made by the first.
    const uint32_t b = cache->getFramebufferByTexture(view, TextureSubresLayers{});
    ASSERT_NE(a, 0U);
    EXPECT_EQ(a, b);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, a);
    auto getAttachment = reinterpret_cast<PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVPROC>(
        gles3GetProcAddress("glGetFramebufferAttachmentParameteriv"));
    ASSERT_NE(getAttachment, nullptr);
    GLint type = 0;
    getAttachment(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
    EXPECT_EQ(type, GL_TEXTURE);

    // Destroying the texture while its framebuffer is bound for reading unbinds both cached bindings.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, a);
    // The binds were raw GL calls, so the cache is told by hand. Otherwise it might not name this
    // framebuffer, and the zeros expected after the destroy would show nothing.
    device->stateCache()->glReadFramebuffer = a;
    device->stateCache()->glDrawFramebuffer = a;
    depth->destroy();
    EXPECT_EQ(device->stateCache()->glReadFramebuffer, 0U);
    EXPECT_EQ(device->stateCache()->glDrawFramebuffer, 0U);
    // The map entry has to go together with the texture; one left behind would name a framebuffer
    // whose attachment is gone.
    EXPECT_TRUE(cache->textureMap.empty());
}

// Sampler units from a mapping whose set 2 starts at unit 4 (no blocks anywhere).
class GLES3ReflectionTest : public GLES3DeviceTest {
protected:
    BindingMappingInfo mappingInfo() const override {
        BindingMappingInfo mapping;
        mapping.maxBlockCounts = {0, 0, 0, 0};
        // Set 0 has four sampler units and set 1 none, so set 2 starts at 4 + 0 = 4.
        mapping.maxSamplerTextureCounts = {4, 0, 0, 0};
        mapping.setIndices = {0, 1, 2, 3};
        return mapping;
    }
};

constexpr const char *kPlainVS = "void main() { gl_Position = vec4(0.0); }";

// Returns a pointer into the shader's own list, or null if no active sampler has that name. The
// pointer holds as long as the shader and its list stay unchanged.
const GLES3GPUUniformSamplerTexture *findSampler(const GLES3GPUShader *s, const char *name) {
    for (const auto &entry : s->glSamplerTextures) {
        if (entry.name == name) return &entry;
    }
    return nullptr;
}

TEST_F(GLES3ReflectionTest, SamplerUnitsAreKeptPerNameAndSkipTakenUnits) {
    ASSERT_EQ(device->samplerOffsets()[2], 4U);
    // The unit is the set's offset plus the binding: "mainTexture" in set 2 at binding 1 gets 4 +
    // 1 = 5, and "other" in set 0 at binding 6 gets 0 + 6 = 6.
    GLES3GPUShader *first = build(shader("first", kPlainVS,
                                         "precision mediump float; uniform sampler2D mainTexture; uniform sampler2D other;"
                                         "uniform sampler2D unused; out vec4 c;"
                                         "void main() { c = texture(mainTexture, vec2(0.0)) + texture(other, vec2(0.0)); }",
                                         {{2, 1, "mainTexture", Type::SAMPLER2D, 1, 0},
                                          {0, 6, "other", Type::SAMPLER2D, 1, 0},
                                          {0, 7, "unused", Type::SAMPLER2D, 1, 0}}));
    ASSERT_NE(first->glProgram, 0U);
    ASSERT_EQ(first->glSamplerTextures.size(), 2U); // the inactive sampler is dropped
    EXPECT_EQ(findSampler(first, "mainTexture")->units, (std::vector<uint32_t>{5}));
    EXPECT_EQ(findSampler(first, "other")->units, (std::vector<uint32_t>{6}));

    // Same names, other sets and bindings: the units stay; the array's elements move past the taken unit 6.
    GLES3GPUShader *second = build(shader("second", kPlainVS,
                                          "precision mediump float; uniform sampler2D other; uniform sampler2D mainTexture[3];"
                                          "out vec4 c; void main() { c = texture(other, vec2(0.0)) + texture(mainTexture[0], vec2(0.0))"
                                          " + texture(mainTexture[1], vec2(0.0)) + texture(mainTexture[2], vec2(0.0)); }",
                                          {{0, 6, "other", Type::SAMPLER2D, 1, 0},
                                           {0, 0, "mainTexture", Type::SAMPLER2D, 3, 0}}));
    ASSERT_NE(second->glProgram, 0U);
    EXPECT_EQ(findSampler(second, "other")->units, (std::vector<uint32_t>{6}));
    EXPECT_EQ(findSampler(second, "mainTexture")->units, (std::vector<uint32_t>{5, 7, 8}));

    // GL got the same units.
    GLint unit = -1;
    // The location is that of the array's first element, so GL returns one value, the first of 5,
    // 7 and 8.
    glGetUniformiv(second->glProgram, findSampler(second, "mainTexture")->glLoc, &unit);
    EXPECT_EQ(unit, 5);
}

TEST_F(GLES3ReflectionTest, BlocksInputsAndSubpassInputs) {
    const char *vs = "in vec4 a_position; in mat4 a_matrix;"
                     "void main() { gl_Position = a_matrix * a_position; }";
    const char *fs = "precision mediump float; uniform A { vec4 a; }; uniform B { vec4 b; }; uniform C { vec4 c; };"
                     "uniform sampler2D inputColor; out vec4 o;"
                     "void main() { o = a + b + c + texture(inputColor, vec2(0.0)); }";
    ShaderInfo info;
    info.name = "reflect";
    info.stages = {{ShaderStageFlagBit::VERTEX, vs}, {ShaderStageFlagBit::FRAGMENT, fs}};
    // The declared bindings 0, 1 and 3 leave a gap, and B has a count of 2. The checks below show
    // that the GL binding points come from the block order and the counts, not from these numbers.
    info.blocks = {{0, 0, "A", {}, 1, 0}, {0, 1, "B", {}, 2, 0}, {0, 3, "C", {}, 1, 0}};
    info.subpassInputs = {{1, 2, "inputColor", 1, 0}};
    Shader *s = keep(device->createShader(info));

    // Without framebuffer fetch the subpass input is read as a 2D sampler.
    const int32_t fetch = device->constants()->fbfLevel;
    device->constants()->fbfLevel = 0;
    GLES3GPUShader *gpu = build(s);
    // Put back before the first assertion, since a failing ASSERT returns from the test and would
    // leave the device with the changed level.
    device->constants()->fbfLevel = fetch;
    ASSERT_NE(gpu->glProgram, 0U);

    // Inputs are looked up by name because GL chooses the order in which it lists active
    // attributes. The result is null when the name is not among them.
    auto input = [gpu](const char *name) -> const GLES3GPUInput * {
        for (const auto &i : gpu->glInputs) {
            if (i.name == name) return &i;
        }
        return nullptr;
    };
    ASSERT_NE(input("a_matrix"), nullptr);
    ASSERT_NE(input("a_position"), nullptr);
    EXPECT_EQ(input("a_matrix")->type, Type::MAT4);
    EXPECT_EQ(input("a_matrix")->glType, static_cast<uint32_t>(GL_FLOAT_MAT4));
    EXPECT_EQ(input("a_position")->type, Type::FLOAT4);
    EXPECT_GE(input("a_position")->glLoc, 0);
    EXPECT_EQ(static_cast<uint32_t>(input("a_position")->glLoc), input("a_position")->binding);

    auto getBlock = reinterpret_cast<PFNGLGETACTIVEUNIFORMBLOCKIVPROC>(gles3GetProcAddress("glGetActiveUniformBlockiv"));
    ASSERT_NE(getBlock, nullptr);
    std::vector<uint32_t> bindings;
    for (size_t i = 0; i < gpu->glBuffers.size(); ++i) {
        const auto &block = gpu->glBuffers[i];
        GLint glBinding = -1;
        // The position in glBuffers is used as GL's block index, so this comparison holds only if
        // the records are kept in GL's own block order.
        getBlock(gpu->glProgram, static_cast<GLuint>(i), GL_UNIFORM_BLOCK_BINDING, &glBinding);
        EXPECT_EQ(static_cast<uint32_t>(glBinding), block.glBinding) << block.name;
        bindings.push_back(block.glBinding);
    }
    // Binding points are handed out in GL's block order, B taking two of them.
    ASSERT_EQ(gpu->glBuffers.size(), 3U);
    // GL may list the blocks in another order than the source, so the count is found by name. For
    // A, B, C the points are 0, 1 and 3; for B, A, C they are 0, 2 and 3. Either way the running
    // sum ends at 1 + 2 + 1 = 4.
    const std::map<std::string, uint32_t> counts = {{"A", 1}, {"B", 2}, {"C", 1}};
    uint32_t next = 0;
    for (const auto &block : gpu->glBuffers) {
        EXPECT_EQ(block.glBinding, next) << block.name;
        next += counts.at(block.name);
    }
    EXPECT_EQ(next, 4U);

    const auto *sampler = findSampler(gpu, "inputColor");
    ASSERT_NE(sampler, nullptr);
    EXPECT_EQ(sampler->set, 1U);
    EXPECT_EQ(sampler->type, Type::SAMPLER2D);
    EXPECT_EQ(sampler->units.size(), 1U);
    for (const auto &stage : gpu->gpuStages) EXPECT_TRUE(stage.source.empty()); // dropped once built
}

} // namespace
} // namespace qz::gfx

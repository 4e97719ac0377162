// Meshes on a device that records its buffers: the static and dynamic paths, index narrowing, dequantisation,
// the data hash and life cycle, attribute and index access, and the refusal of views that do not fit the data.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "assets/MeshFixtures.h"

#include "assets/MeshUtils.h"

namespace qz::test {
namespace {

// Drives Mesh against a recording device and reads back the buffers, attributes, indices and log
// lines that come out. A test lays out bytes, describes them with vertex bundles and primitives,
// and gives both to a mesh. Calling initialize or asking for the rendering sub-meshes then builds
// the device buffers. The fixtures differ in what the device supports, which decides whether wide
// indices are narrowed and half floats widened. Layouts are written by hand, so a change to the
// bytes has to be carried into the offsets and lengths of the views.
class MeshTest : public MeshTestBase {};

IGeometry geometryOf(std::vector<float> positions) {
    IGeometry geometry;
    geometry.positions = std::move(positions);
    return geometry;
}

// Positions (i, 2i, 3i) of `count` vertices, stride 12.
Bytes positions(uint32_t count) {
    std::vector<float> values;
    for (uint32_t i = 0; i < count; ++i) values.insert(values.end(), {float(i), float(2 * i), float(3 * i)});
    Bytes out;
    append(out, values);
    return out;
}

TEST_F(MeshTest, StaticMeshUploadsEachBundleOnceAndOneSubMeshPerDrawnPrimitive) {
    Bytes data = positions(3);                                 // bundle 0 at 0, 36 bytes
    append(data, std::vector<uint32_t>{0xAABBCCDD, 1, 2});     // bundle 1 at 36, stride 4
    append(data, std::vector<uint16_t>{2, 1, 0});              // indices at 48
    Mesh::IStruct s;
    s.vertexBundles = {bundle({0, 36, 3, 12}, {attribute("a_position", gfx::Format::RGB32F)}),
                       bundle({36, 12, 3, 4}, {attribute("a_color", gfx::Format::RGBA8)})};
    // Three kinds of primitive: one drawing from both bundles with indices, one with no bundle,
    // which must be skipped, and one drawing from bundle 1 alone without indices.
    s.primitives = {primitive({0, 1}, IMeshBufferView{48, 6, 3, 2}), primitive({}), primitive({1})};

    IntrusivePtr<Mesh> mesh = new Mesh();
    EXPECT_EQ(mesh->getHash(), 974970688U) << "no data yet";
    mesh->reset({s, dataOf(data)});
    // The count has to be read before the next call, since getRenderingSubMeshes builds the
    // sub-meshes on demand and getSubMeshCount does not.
    EXPECT_EQ(mesh->getSubMeshCount(), 0U) << "nothing is built before initialisation";
    const auto &subMeshes = mesh->getRenderingSubMeshes();
    ASSERT_EQ(subMeshes.size(), 2U) << "the primitive without bundles is not drawn";
    // The index names the primitive in the struct, not the place in the list: with primitive 1
    // skipped, the second sub-mesh reports 2.
    EXPECT_EQ(*subMeshes[0]->getSubMeshIdx(), 0U);
    EXPECT_EQ(*subMeshes[1]->getSubMeshIdx(), 2U);
    EXPECT_EQ(subMeshes[0]->getMesh(), mesh.get());

    const auto &first = subMeshes[0]->getVertexBuffers();
    ASSERT_EQ(first.size(), 2U);
    EXPECT_EQ(first[1].get(), subMeshes[1]->getVertexBuffers()[0].get()) << "one buffer per bundle, shared";
    EXPECT_EQ(static_cast<uint32_t>(infoOf(first[0]).usage), 8U);
    EXPECT_EQ(static_cast<uint32_t>(infoOf(first[0]).memUsage), 1U);
    EXPECT_EQ(infoOf(first[0]).stride, 12U);
    EXPECT_EQ(contents(first[0]), Bytes(data.begin(), data.begin() + 36));
    EXPECT_EQ(contents(first[1]), Bytes(data.begin() + 36, data.begin() + 48));
    EXPECT_EQ(static_cast<uint32_t>(infoOf(subMeshes[0]->getIndexBuffer()).usage), 4U);
    EXPECT_EQ(static_cast<uint32_t>(infoOf(subMeshes[0]->getIndexBuffer()).memUsage), 1U);
    EXPECT_EQ(valuesOf<uint16_t>(contents(subMeshes[0]->getIndexBuffer())), (std::vector<uint16_t>{2, 1, 0}));
    EXPECT_EQ(subMeshes[0]->getAttributes().size(), 1U) << "a static primitive takes its first bundle's attributes";
    EXPECT_EQ(subMeshes[0]->getIaInfo().vertexBuffers.size(), 2U);

    // Building again does nothing until the sub-meshes are dropped.
    const size_t buffers = device.events.size();
    mesh->initialize();
    EXPECT_EQ(device.events.size(), buffers);
    mesh->destroyRenderingMesh();
    EXPECT_EQ(mesh->getSubMeshCount(), 0U);
    EXPECT_EQ(mesh->getRenderingSubMeshes().size(), 2U);
}

TEST_F(MeshTest, EmptyMeshesAndDataAccess) {
    IntrusivePtr<Mesh> empty = new Mesh();
    empty->initialize();
    EXPECT_TRUE(empty->isInitialized());
    EXPECT_TRUE(empty->getRenderingSubMeshes().empty());
    empty->destroyRenderingMesh();
    EXPECT_TRUE(empty->isInitialized()) << "there was nothing to drop, so it stays built";

    Mesh::IStruct s;
    s.vertexBundles = {bundle({0, 36, 3, 12}, {attribute("a_position", gfx::Format::RGB32F)})};
    s.primitives = {primitive({0})};
    IntrusivePtr<Mesh> dropped = new Mesh();
    // Set before initialize, because the upload is the moment at which a mesh without data access
    // lets go of its bytes.
    dropped->setAllowDataAccess(false);
    dropped->reset({s, dataOf(positions(3))});
    dropped->initialize();
    EXPECT_TRUE(dropped->getData().empty()) << "uploaded, then dropped";
    EXPECT_EQ(contents(dropped->getRenderingSubMeshes()[0]->getVertexBuffers()[0]), positions(3));

    IntrusivePtr<Mesh> later = resetMesh({s, dataOf(positions(3))});
    // Switching access off does not empty a mesh that has yet to build, as the upload still needs
    // the bytes.
    later->setAllowDataAccess(false);
    EXPECT_FALSE(later->getData().empty()) << "not uploaded yet";
    later->initialize();
    later->setAllowDataAccess(true);
    later->setAllowDataAccess(false);
    EXPECT_TRUE(later->getData().empty());
}

// a and b describe the same 48 bytes differently, b having no bundles at all. Equal hashes for the
// two show that the struct stays out of the hash.
TEST_F(MeshTest, TheHashFoldsTheDataBytesOnly) {
    const Bytes data = positions(4);
    Mesh::IStruct a;
    a.vertexBundles = {bundle({0, 48, 4, 12}, {attribute("a_position", gfx::Format::RGB32F)})};
    Mesh::IStruct b;
    IntrusivePtr<Mesh> first = new Mesh();
    IntrusivePtr<Mesh> second = new Mesh();
    IntrusivePtr<Mesh> other = new Mesh();
    first->reset({a, dataOf(data)});
    second->reset({b, dataOf(data)});
    Bytes changed = data;
    // Byte 47 is the last one and a single bit of it changes, so the fold has to reach the very
    // end of the data.
    changed[47] ^= 1;
    other->reset({a, dataOf(changed)});
    EXPECT_EQ(first->getHash(), second->getHash());
    EXPECT_NE(first->getHash(), other->getHash());
    EXPECT_NE(first->getHash(), 974970688U);

    // A stored value wins over the computed one until assign brings data; then the hash is worked
    // out afresh, even though the bytes are the ones the mesh had before.
    first->setHash(5);
    EXPECT_EQ(first->getHash(), 5U);
    first->assign(a, dataOf(data));
    EXPECT_EQ(first->getHash(), second->getHash()) << "new data clears the stored hash";
}

// ---- 32-bit indices on a device without them ----

// One bundle of `vertexCount` 4-byte vertices and one primitive with three 32-bit indices.
Mesh::ICreateInfo wideIndexMesh(uint32_t vertexCount) {
    // The vertex bytes stay zero, as the callers need just their number. With 65535 vertices they
    // fill 262140 bytes, a multiple of 4, so the indices after them are aligned without padding.
    Bytes data(vertexCount * 4);
    // The first index is the last vertex. 0x12345 needs more than 16 bits, so it shows which path
    // ran: narrowing leaves 0x2345 of it, keeping the width leaves it whole.
    append(data, std::vector<uint32_t>{vertexCount - 1, 0x12345, 7});
    Mesh::ICreateInfo info;
    info.structInfo.vertexBundles = {bundle({0, vertexCount * 4, vertexCount, 4}, {attribute("a_color", gfx::Format::RGBA8)})};
    info.structInfo.primitives = {primitive({0}, IMeshBufferView{vertexCount * 4, 12, 3, 4}), primitive({0})};
    info.data = dataOf(data);
    return info;
}

TEST_F(MeshTest, WideIndicesNarrowBelow65536VerticesAndAreRefusedAbove) {
    IntrusivePtr<Mesh> narrow = resetMesh(wideIndexMesh(65535));
    ASSERT_EQ(narrow->getRenderingSubMeshes().size(), 2U);
    const gfx::Buffer *indices = narrow->getRenderingSubMeshes()[0]->getIndexBuffer();
    EXPECT_EQ(infoOf(indices).stride, 2U);
    EXPECT_EQ(infoOf(indices).size, 6U) << "half the byte length";
    EXPECT_EQ(valuesOf<uint16_t>(contents(indices)), (std::vector<uint16_t>{65534, 0x2345, 7})) << "the low 16 bits";

    IntrusivePtr<Mesh> wide = resetMesh(wideIndexMesh(65536));
    const std::string log = logOf([&] { wide->initialize(); });
    EXPECT_NE(log.find("[WARN]: Device does not support UINT element index type and vertexCount (65536) is larger than "
                       "ushort\n"),
              std::string::npos)
        << log;
    ASSERT_EQ(wide->getSubMeshCount(), 1U) << "the primitive is left out, the other one kept";
    EXPECT_EQ(*wide->getRenderingSubMeshes()[0]->getSubMeshIdx(), 1U);
}

// Overrides configure so that the device reports support for 32-bit indices; MeshTest leaves the
// device without it.
class MeshWithWideIndicesTest : public MeshTestBase {
    void configure(gfx::test::RecordingDevice &d) override { d.chosenFeatures = {gfx::Feature::ELEMENT_INDEX_UINT}; }
};

TEST_F(MeshWithWideIndicesTest, DevicesWithWideIndicesKeepThem) {
    // The 65536 vertices that MeshTest sees refused build both primitives here. 0x12345 (74565)
    // passes through although it lies beyond the last vertex: index values are not compared with
    // the vertex count.
    IntrusivePtr<Mesh> wide = resetMesh(wideIndexMesh(65536));
    ASSERT_EQ(wide->getRenderingSubMeshes().size(), 2U);
    const gfx::Buffer *indices = wide->getRenderingSubMeshes()[0]->getIndexBuffer();
    EXPECT_EQ(infoOf(indices).stride, 4U);
    EXPECT_EQ(valuesOf<uint32_t>(contents(indices)), (std::vector<uint32_t>{65535, 0x12345, 7}));
}

// ---- dequantisation ----

class QuantizedMeshTest : public MeshTestBase {
    // RG16F can be sampled as a texture and nothing more, so the device does not offer it as a
    // vertex attribute. That one answer is enough for the RGB16F positions to be widened too, as
    // the test below expects.
    void configure(gfx::test::RecordingDevice &d) override {
        d.chosenFormatFeatures = {{gfx::Format::RG16F, gfx::FormatFeatureBit::SAMPLED_TEXTURE}};
    }
};

// Stride 10: RGB16F positions and RG16F texture coordinates; then three RGB8 colours (9 bytes) and 32-bit indices.
Mesh::ICreateInfo quantizedMesh() {
    Bytes data;
    // One line per vertex, three halves of position and two of texture coordinate. The first holds
    // 1, -2, the largest finite half 65504, the smallest subnormal 2^-24 and negative zero.
    append(data, std::vector<uint16_t>{0x3C00, 0xC000, 0x7BFF, 0x0001, 0x8000});
    // 0x7800 has exponent bits 30, less the bias of 15, so it is 2^15 = 32768. 0x03FF has exponent
    // bits 0 and all ten fraction bits set, which makes it the largest subnormal, 1023 * 2^-24.
    append(data, std::vector<uint16_t>{0x7800, 0x3800, 0x0000, 0xBC00, 0x03FF});
    append(data, std::vector<uint16_t>{0x4000, 0x4200, 0x4400, 0x4500, 0x4600});
    // Nine colour bytes and one of padding: 30 + 10 = 40, the multiple of 4 at which the 32-bit
    // indices start.
    append(data, Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 0});
    append(data, std::vector<uint32_t>{0, 1, 2});
    Mesh::ICreateInfo info;
    info.structInfo.vertexBundles = {
        bundle({0, 30, 3, 10},
               {attribute("a_position", gfx::Format::RGB16F), attribute("a_texCoord", gfx::Format::RG16F)}),
        bundle({30, 9, 3, 3}, {attribute("a_color", gfx::Format::RGB8)})};
    info.structInfo.primitives = {primitive({0, 1}, IMeshBufferView{40, 12, 3, 4})};
    info.structInfo.quantized = true;
    info.data = dataOf(data);
    return info;
}

TEST_F(QuantizedMeshTest, HalfFloatAttributesWidenWhereTheDeviceCannotReadThem) {
    IntrusivePtr<Mesh> mesh = resetMesh(quantizedMesh());
    ASSERT_EQ(mesh->getRenderingSubMeshes().size(), 1U);
    const Mesh::IStruct &s = mesh->getStruct();
    const Mesh::IVertexBundle &b0 = s.vertexBundles[0];
    EXPECT_EQ(b0.attributes[0].format, gfx::Format::RGB32F);
    EXPECT_EQ(b0.attributes[1].format, gfx::Format::RG32F);
    EXPECT_EQ(b0.view.offset, 0U);
    // Five halves of 2 bytes become five floats of 4, so the stride goes from 10 to 20 and three
    // vertices from 30 bytes to 60.
    EXPECT_EQ(b0.view.stride, 20U);
    EXPECT_EQ(b0.view.length, 60U);
    EXPECT_EQ(s.vertexBundles[1].view.offset, 60U) << "a multiple of 3 already";
    EXPECT_EQ(s.vertexBundles[1].view.length, 9U);
    // The colours end at 60 + 9 = 69; the next multiple of 4 is 72, and 12 index bytes bring the
    // data to 84.
    EXPECT_EQ(s.primitives[0].indexView->offset, 72U) << "padded past the 9 colour bytes to a multiple of 4";
    // The flag is cleared but still present, unlike the encoded flag, which decodeMesh leaves set.
    ASSERT_TRUE(s.quantized);
    EXPECT_FALSE(*s.quantized);

    const std::vector<float> widened = valuesOf<float>(contents(mesh->getRenderingSubMeshes()[0]->getVertexBuffers()[0]));
    const float tiny = std::ldexp(1.0F, -24);
    const float largestSubnormal = std::ldexp(1023.0F, -24);
    EXPECT_EQ(widened, (std::vector<float>{1, -2, 65504, tiny, -0.0F, 32768, 0.5F, 0, -1, largestSubnormal, 2, 3, 4,
                                           5, 6}));
    EXPECT_EQ(contents(mesh->getRenderingSubMeshes()[0]->getVertexBuffers()[1]), (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(valuesOf<uint32_t>(Bytes(mesh->getData().data() + 72, mesh->getData().data() + 84)),
              (std::vector<uint32_t>{0, 1, 2}));
}

TEST_F(MeshTest, DevicesReadingHalfFloatsKeepTheQuantizedData) {
    IntrusivePtr<Mesh> mesh = resetMesh(quantizedMesh());
    ASSERT_EQ(mesh->getRenderingSubMeshes().size(), 1U);
    EXPECT_EQ(mesh->getStruct().vertexBundles[0].view.stride, 10U);
    EXPECT_EQ(mesh->getStruct().vertexBundles[0].attributes[0].format, gfx::Format::RGB16F);
    EXPECT_TRUE(*mesh->getStruct().quantized);
}

// ---- views that do not fit the data ----

TEST_F(MeshTest, ViewsReachingPastTheDataOrMisalignedAreRefused) {
    struct Case {
        const char *what;
        void (*damage)(Mesh::IStruct &);
        const char *message;
    };
    // Undamaged, the views end at 36 and 42 of the 48 bytes. Count and length are tested apart: 5
    // vertices of 12 bytes need 60, even where the length still says 36.
    const Case cases[] = {
        {"bundle past the end", [](Mesh::IStruct &s) { s.vertexBundles[0].view.length = 49; },
         "Mesh: vertex bundle 0 (offset 0, length 49, count 3, stride 12) reaches past the mesh data (48 bytes)"},
        {"offset wrapping 32 bits",
         [](Mesh::IStruct &s) {
             // In 32 bits 0xFFFFFFF0 + 0x20 comes to 16, well inside the 48 bytes, so the sum has
             // to be made in a wider type to see that the view lies outside.
             s.vertexBundles[0].view.offset = 0xFFFFFFF0U;
             s.vertexBundles[0].view.length = 0x20;
         },
         "Mesh: vertex bundle 0 (offset 4294967280, length 32"},
        {"vertices past the end", [](Mesh::IStruct &s) { s.vertexBundles[0].view.count = 5; },
         "Mesh: vertex bundle 0 (offset 0, length 36, count 5, stride 12) reaches past"},
        {"attributes wider than the vertex",
         [](Mesh::IStruct &s) { s.vertexBundles[0].attributes.push_back(attribute("a_normal", gfx::Format::R32F)); },
         "Mesh: vertex bundle 0: its attributes take 16 bytes of a 12-byte vertex"},
        {"misaligned indices", [](Mesh::IStruct &s) { s.primitives[0].indexView->offset = 37; },
         "Mesh: index view of primitive 0 (offset 37, length 6, count 3, stride 2) reaches past the mesh data (48 "
         "bytes) or is not aligned to its stride"},
        {"index stride 3", [](Mesh::IStruct &s) { s.primitives[0].indexView->stride = 3; },
         "Mesh: index view of primitive 0"},
        {"indices past the end", [](Mesh::IStruct &s) { s.primitives[0].indexView->count = 7; },
         "Mesh: index view of primitive 0 (offset 36, length 6, count 7, stride 2)"},
        {"a bundle that is not there", [](Mesh::IStruct &s) { s.primitives[0].vertexBundelIndices.push_back(4); },
         "Mesh: primitive 0 draws from vertex bundle 4 of 1"},
    };
    Bytes data = positions(3);
    // The index view uses three of these six indices, so at offset 37 it still ends inside the
    // data, at 43, and just its alignment is wrong. With stride 3 the offset 36 is aligned and the
    // indices reach 45, so there it is the stride itself that is refused.
    append(data, std::vector<uint16_t>{0, 1, 2, 0, 0, 0});
    for (const Case &c : cases) {
        Mesh::IStruct s;
        s.vertexBundles = {bundle({0, 36, 3, 12}, {attribute("a_position", gfx::Format::RGB32F)})};
        s.primitives = {primitive({0}, IMeshBufferView{36, 6, 3, 2})};
        c.damage(s);
        IntrusivePtr<Mesh> mesh = resetMesh({s, dataOf(data)});
        const std::string log = logOf([&] { mesh->initialize(); });
        EXPECT_NE(log.find(std::string("[ERROR]: ") + c.message), std::string::npos) << c.what << ": " << log;
        // Refusing is a finished build with no sub-meshes, not a build still to come.
        EXPECT_TRUE(mesh->isInitialized()) << c.what;
        EXPECT_EQ(mesh->getSubMeshCount(), 0U) << c.what;
        // Reading through the refused views finds nothing, or reads inside the data.
        logOf([&] {
            mesh->readIndices(0);
            mesh->readAttribute(0, "a_position");
        });
    }
}

// ---- attribute and index access ----

TEST_F(MeshTest, AttributesReadAsTheirFormatsAndCopyIntoCallerBuffers) {
    Bytes data;
    append(data, std::vector<float>{1, 2, 3, 4, 5, 6});            // bundle 0: RGB32F, 2 vertices
    append(data, std::vector<uint16_t>{0x3C00, 0xC000, 0x7800, 1}); // bundle 1: RG16F
    append(data, std::vector<int16_t>{-32768, 32767, -1, 5});      // bundle 2: RG16I
    append(data, std::vector<float>{9, 9, 9, 9, 9, 9});            // bundle 3: a second a_position
    append(data, std::vector<uint16_t>{1, 0});                     // indices at 64
    Mesh::IStruct s;
    // The streams end at 24, 32, 40 and 64, where the indices start; the empty bundle shares that
    // offset. Bundles 0 and 3 both carry a_position, and their values tell which one was read.
    s.vertexBundles = {bundle({0, 24, 2, 12}, {attribute("a_position", gfx::Format::RGB32F)}),
                       bundle({24, 8, 2, 4}, {attribute("a_texCoord", gfx::Format::RG16F)}),
                       bundle({32, 8, 2, 4}, {attribute("a_joints", gfx::Format::RG16I)}),
                       bundle({40, 24, 2, 12}, {attribute("a_position", gfx::Format::RGB32F)}),
                       bundle({64, 0, 0, 4}, {attribute("a_empty", gfx::Format::RGBA8)})};
    s.primitives = {primitive({0, 1, 2, 3, 4}, IMeshBufferView{64, 4, 2, 2})};
    IntrusivePtr<Mesh> mesh = resetMesh({s, dataOf(data)});

    const TypedArray position = mesh->readAttribute(0, "a_position");
    ASSERT_EQ(position.index(), 7U) << "Float32Array";
    EXPECT_EQ(std::get<Float32Array>(position)[5], 6.0F) << "from the bundle listed first";
    const TypedArray uv = mesh->readAttribute(0, "a_texCoord");
    ASSERT_EQ(uv.index(), 5U) << "half floats as their raw bits";
    EXPECT_EQ(std::get<Uint16Array>(uv)[1], 0xC000);
    EXPECT_EQ(mesh->readAttribute(0, "a_missing").index(), 0U);
    EXPECT_EQ(mesh->readAttribute(1, "a_position").index(), 0U);
    EXPECT_EQ(mesh->readAttributeFormat(0, "a_texCoord")->size, 4U);

    // Room for offset 2, one stride of 6 and the last element's 4 bytes. The second element runs
    // from 2 + 6 = 8 to 12, so the final stride need not be filled; two whole strides would have
    // asked for 14.
    IntrusivePtr<ArrayBuffer> target = new ArrayBuffer(2 + 6 + 4);
    ASSERT_TRUE(mesh->copyAttribute(0, "a_joints", target.get(), 6, 2));
    EXPECT_EQ(valuesOf<int16_t>(Bytes(target->getData() + 2, target->getData() + 6)), (std::vector<int16_t>{-32768, 32767}));
    EXPECT_EQ(valuesOf<int16_t>(Bytes(target->getData() + 8, target->getData() + 12)), (std::vector<int16_t>{-1, 5}));
    // One byte short. copied starts as true, so the false below has to come from the call, and the
    // zero bytes afterwards show that the first element, which would have fitted, was not written
    // either.
    IntrusivePtr<ArrayBuffer> small = new ArrayBuffer(11);
    bool copied = true;
    const std::string log = logOf([&] { copied = mesh->copyAttribute(0, "a_joints", small.get(), 6, 2); });
    EXPECT_FALSE(copied);
    EXPECT_NE(log.find("Mesh::copyAttribute: a_joints needs 12 bytes, the buffer holds 11"), std::string::npos) << log;
    EXPECT_EQ(valuesOf<uint8_t>(Bytes(small->getData(), small->getData() + 11)), std::vector<uint8_t>(11, 0));
    EXPECT_TRUE(mesh->copyAttribute(0, "a_empty", small.get(), 4, 0)) << "nothing to copy is a success";

    TypedArray wide = Uint32Array(2);
    ASSERT_TRUE(mesh->copyIndices(0, wide));
    EXPECT_EQ(std::get<Uint32Array>(wide)[0], 1U);
    TypedArray tooSmall = Uint32Array(1);
    logOf([&] { EXPECT_FALSE(mesh->copyIndices(0, tooSmall)); });

    IndexArray indices = mesh->readIndices(0);
    // IndexArray numbers its alternatives differently from TypedArray, where Uint16Array is 5.
    ASSERT_EQ(indices.index(), 2U) << "Uint16Array";
    // The first index lies at byte 64. Writing 9 through the returned array changes the mesh's own
    // bytes, low byte first on the little-endian hosts this expects.
    std::get<Uint16Array>(indices)[0] = 9;
    EXPECT_EQ(mesh->getData().data()[64], 9) << "a view into the mesh data, not a copy";
}

// Custom attributes of every integer width and signedness keep their values through mesh creation: each component
// stored in the type its format names, read back as that type.
TEST_F(MeshTest, CustomIntegerAttributesStoreEachWidthAsTheirFormatsSay) {
    // A wrong width or sign changes what is read back: -300 does not fit 8 bits, 70001 does not
    // fit 16, 200 is no signed byte and 60000 no signed 16-bit integer. A float holds all the
    // values exactly.
    const struct {
        const char *name;
        gfx::Format format;
        std::vector<float> values;
        size_t arrayIndex; // the TypedArray alternative the format reads back as
    } cases[] = {
        {"a_s8", gfx::Format::R8I, {-2, 3}, 1},          {"a_s16", gfx::Format::R16I, {-300, 301}, 2},
        {"a_s32", gfx::Format::R32I, {-70000, 70001}, 3}, {"a_u8", gfx::Format::R8UI, {200, 7}, 4},
        {"a_u16", gfx::Format::R16UI, {60000, 8}, 5},     {"a_u32", gfx::Format::R32UI, {4000000, 9}, 6},
    };
    IGeometry geometry = geometryOf({0, 0, 0, 1, 0, 0});
    geometry.customAttributes.emplace();
    for (const auto &c : cases) geometry.customAttributes->push_back({attribute(c.name, c.format), c.values});
    IntrusivePtr<Mesh> mesh = MeshUtils::createMesh(geometry);
    ASSERT_NE(mesh, nullptr);
    for (const auto &c : cases) {
        const TypedArray read = mesh->readAttribute(0, c.name);
        ASSERT_EQ(read.index(), c.arrayIndex) << c.name;
        std::vector<float> values;
        // The array type is known only at run time, so visit runs the loop for whichever one came
        // back. The empty alternative has no length(), hence the if constexpr that keeps the loop
        // from being compiled for it.
        std::visit(
            [&values](const auto &array) {
                if constexpr (!std::is_same_v<std::decay_t<decltype(array)>, std::monostate>) {
                    for (uint32_t i = 0; i < array.length(); ++i) values.push_back(static_cast<float>(array[i]));
                }
            },
            read);
        EXPECT_EQ(values, c.values) << c.name;
    }
}

// ---- dynamic updates ----

TEST_F(MeshTest, UpdatesThatWouldWriteOutsideTheirViewsAreRefusedWhole) {
    IDynamicGeometry geometry;
    geometry.positions = Float32Array(6);
    geometry.indices16 = Uint16Array(3);
    // One sub-mesh of at most 4 vertices and 3 indices: its views hold 4 * 12 = 48 and 3 * 2 = 6
    // bytes. The geometry fills just 2 of the 4 vertices.
    ICreateDynamicMeshOptions options{1, 4, 3};
    IntrusivePtr<Mesh> mesh = MeshUtils::createDynamicMesh(0, geometry, nullptr, options);
    ASSERT_EQ(mesh->getSubMeshCount(), 1U);
    const RenderingSubMesh &subMesh = *mesh->getRenderingSubMeshes()[0];
    const auto *vertices = static_cast<const gfx::test::RecordingBuffer *>(subMesh.getVertexBuffers()[0].get());
    const auto *indices = static_cast<const gfx::test::RecordingBuffer *>(subMesh.getIndexBuffer());
    const Bytes dataBefore(mesh->getData().data(), mesh->getData().data() + mesh->getData().byteLength());

    struct Case {
        const char *what;
        IDynamicGeometry geometry;
        const char *message;
    };
    std::vector<Case> cases;
    {
        IDynamicGeometry g;
        g.positions = Float32Array(15);
        for (uint32_t i = 0; i < 15; ++i) g.positions[i] = 7.0F;
        cases.push_back({"more vertices than the view holds", g, "stream 0 of primitive 0 holds 60 bytes, its view 48"});
    }
    {
        IDynamicGeometry g;
        g.positions = Float32Array(3);
        g.normals = Float32Array(3);
        cases.push_back({"more streams than bundles", g, "2 streams for primitive 0, which has 1 vertex bundles"});
    }
    {
        IDynamicGeometry g;
        g.positions = Float32Array(3);
        // The positions fit and the indices do not: 4 * 2 = 8 bytes for a view of 6. The vertex
        // counter must not move either, so the index size has to be checked before any vertices
        // are written.
        g.indices16 = Uint16Array(4);
        cases.push_back({"more indices than the view holds", g, "8 index bytes for primitive 0, whose index view holds 6"});
    }
    for (const Case &c : cases) {
        // Creating the mesh has written its streams already, so the counters are compared with
        // their values before the call and not with 0.
        const int vertexUpdates = vertices->updates;
        const int indexUpdates = indices->updates;
        const std::string log = logOf([&] { mesh->updateSubMesh(0, c.geometry); });
        EXPECT_NE(log.find(std::string("[ERROR]: Mesh::updateSubMesh: ") + c.message), std::string::npos)
            << c.what << ": " << log;
        EXPECT_EQ(vertices->updates, vertexUpdates) << c.what;
        EXPECT_EQ(indices->updates, indexUpdates) << c.what;
        EXPECT_EQ(Bytes(mesh->getData().data(), mesh->getData().data() + mesh->getData().byteLength()), dataBefore)
            << c.what;
        EXPECT_EQ(subMesh.getDrawInfo()->vertexCount, 2U) << c.what;
    }

    // A fitting update writes; without the sub-mesh nothing is touched.
    IDynamicGeometry fits;
    fits.positions = Float32Array(12);
    fits.indices16 = Uint16Array(3);
    mesh->updateSubMesh(0, fits);
    EXPECT_EQ(subMesh.getDrawInfo()->vertexCount, 4U);
    // subMesh, vertices and indices refer to the dropped sub-mesh and its buffers, so none of them
    // is used past this point.
    mesh->destroyRenderingMesh();
    const std::string log = logOf([&] { mesh->updateSubMesh(0, fits); });
    EXPECT_NE(log.find("Mesh::updateSubMesh: primitive 0 has no rendering sub-mesh to update"), std::string::npos) << log;
    IntrusivePtr<Mesh> plain = MeshUtils::createMesh(geometryOf({0, 0, 0}));
    EXPECT_EQ(logOf([&] { plain->updateSubMesh(0, fits); }), "") << "a static mesh is left alone without a word";
}

TEST_F(MeshTest, SubMeshesOutlivingTheirMeshForgetIt) {
    IntrusivePtr<RenderingSubMesh> kept;
    {
        IntrusivePtr<Mesh> mesh = MeshUtils::createMesh(geometryOf({0, 0, 0, 1, 0, 0, 0, 1, 0}));
        kept = mesh->getRenderingSubMeshes()[0];
    }
    // The pointer back does not keep the mesh alive, so it has to be cleared when the mesh goes.
    // genFlatBuffers then has no mesh to read from and leaves the list empty.
    EXPECT_EQ(kept->getMesh(), nullptr);
    kept->genFlatBuffers();
    EXPECT_TRUE(kept->getFlatBuffers().empty());
}

} // namespace
} // namespace qz::test

// Typed arrays, byte views, the per-component walk, half floats and the buffer concatenator.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "3d/misc/Buffer.h"
#include "base/LogCapture.h"

namespace qz::test {
namespace {

// The vector is gone once this returns, so tests that read the buffer afterwards rely on
// ArrayBuffer having taken its own copy of the bytes.
IntrusivePtr<ArrayBuffer> bytes(std::vector<uint8_t> values) {
    return new ArrayBuffer(values.data(), static_cast<uint32_t>(values.size()));
}

// The binary16 value of a bit pattern, worked out in double precision from its fields.
double referenceHalf(uint16_t h) {
    const int sign = (h >> 15) != 0 ? -1 : 1;
    const int exponent = (h >> 10) & 0x1F;
    const int mantissa = h & 0x3FF;
    // Subnormals have no hidden bit, so the mantissa counts steps of 2^-24. For 0x8000 the product
    // is -1 * 0.0, which gives the negative zero that the sign check needs.
    if (exponent == 0) return sign * std::ldexp(mantissa, -24);
    if (exponent == 31) return mantissa == 0 ? sign * INFINITY : NAN;
    // The hidden bit adds 1024 to the mantissa, and 25 is the bias 15 plus the 10 mantissa bits.
    // 0x3C00 has exponent 15 and mantissa 0, so it gives 1024 * 2^-10 = 1.
    return sign * std::ldexp(1024 + mantissa, exponent - 25);
}

TEST(HalfFloats, EveryPatternDecodesToItsExactValue) {
    EXPECT_EQ(halfToFloat(0x3C00), 1.0F);
    EXPECT_EQ(halfToFloat(0xC000), -2.0F);
    EXPECT_EQ(halfToFloat(0x7800), 32768.0F);
    EXPECT_EQ(halfToFloat(0x7BFF), 65504.0F) << "the largest finite half stays finite";
    EXPECT_EQ(halfToFloat(0x0001), std::ldexp(1.0F, -24)) << "the smallest subnormal";
    EXPECT_EQ(halfToFloat(0x0000), 0.0F);
    // Negative zero compares equal to 0.0F, so only its sign bit can tell it apart.
    EXPECT_TRUE(std::signbit(halfToFloat(0x8000)));
    // The counter is wider than the pattern: a uint16_t could not exceed 0xFFFF and the loop would
    // not end.
    for (uint32_t h = 0; h <= 0xFFFF; ++h) {
        const float got = halfToFloat(static_cast<uint16_t>(h));
        const double want = referenceHalf(static_cast<uint16_t>(h));
        // NaN is unequal to itself, so these patterns need a check of their own before the
        // equality below.
        if (std::isnan(want)) {
            ASSERT_TRUE(std::isnan(got)) << std::hex << h;
        } else {
            // Widening a float to double is exact, and so is each finite half in a float, so no
            // tolerance is needed.
            ASSERT_EQ(static_cast<double>(got), want) << std::hex << h;
            ASSERT_EQ(std::signbit(got), (h & 0x8000) != 0) << std::hex << h;
        }
    }
}

TEST(TypedArrays, ViewsOutsideTheirBufferOrMisalignedAreRefused) {
    struct Case {
        const char *what;
        uint32_t bufferLength;
        uint32_t byteOffset;
        uint32_t elements;
        bool made;
    };
    // Two elements at byte 8 end at 8 + 2 * 4 = 16 and fit; three end at 20 and do not. In the
    // last case 0x40000001 * 4 wraps to 4 in 32 bits, so a sum taken in 32 bits would see an end
    // at byte 8 and let the view through.
    const Case cases[] = {
        {"inside, aligned", 16, 4, 3, true},
        {"ending at the buffer's end", 16, 8, 2, true},
        {"one element past the end", 16, 8, 3, false},
        {"misaligned offset", 16, 2, 1, false},
        {"offset past the end", 16, 20, 0, false},
        {"element count wrapping 32 bits", 16, 4, 0x40000001U, false},
    };
    for (const Case &c : cases) {
        IntrusivePtr<ArrayBuffer> buffer = new ArrayBuffer(c.bufferLength);
        ::testing::internal::CaptureStdout();
        Float32Array view(buffer, c.byteOffset, c.elements);
        const std::string log = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(!view.empty(), c.made) << c.what;
        // The case with an offset past the end asks for zero elements, so the logged error is the
        // firmer sign that the view was refused and not merely made without elements.
        EXPECT_EQ(log.find("[ERROR]: Float32Array") != std::string::npos, !c.made) << c.what << ": " << log;
        if (c.made) {
            EXPECT_EQ(view.length(), c.elements);
            // The end position counts from the start of the buffer, not of the view: 4 + 4 * 3 =
            // 16 in the first case.
            EXPECT_EQ(view.byteEndPos(), c.byteOffset + 4 * c.elements);
            EXPECT_EQ(reinterpret_cast<uint8_t *>(view.data()), buffer->getData() + c.byteOffset);
        }
    }
}

TEST(TypedArrays, WholeBufferAndAdoptedViewsAreCheckedToo) {
    ::testing::internal::CaptureStdout();
    Uint16Array odd(IntrusivePtr<ArrayBuffer>(new ArrayBuffer(5)));
    Uint32Array adopted;
    // The third argument is a length in bytes, unlike the element count the constructor takes.
    // Eight bytes make two 32-bit elements, and byte 2 is no multiple of four.
    const bool misaligned = adopted.setJSTypedArray(new ArrayBuffer(16), 2, 8, nullptr);
    const bool fits = adopted.setJSTypedArray(new ArrayBuffer(16), 8, 8, nullptr);
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(odd.empty()) << "five bytes are no whole number of 16-bit elements";
    EXPECT_FALSE(misaligned);
    EXPECT_TRUE(fits);
    // The refused call before it does not stop the same array from adopting a fitting range: 8
    // bytes / 4 = 2 elements.
    EXPECT_EQ(adopted.length(), 2U);
    EXPECT_NE(log.find("Uint32Array of 8 bytes at byte 2 does not fit a buffer of 16 bytes"), std::string::npos) << log;
}

// A script typed array that counts the live ones.
struct FakeScriptArray final : ScriptTypedArray {
    // The counter is held by reference, so it has to outlive every instance.
    explicit FakeScriptArray(int &live) : live(live) { ++live; }
    ~FakeScriptArray() override { --live; }
    // The address serves only as an identity to compare. There is no se::Object behind it, so it
    // must not be dereferenced.
    se::Object *object() const override { return reinterpret_cast<se::Object *>(const_cast<FakeScriptArray *>(this)); }
    int &live;
};

TEST(TypedArrays, NativeViewsGetOneScriptArrayThatCopiesShare) {
    int live = 0;
    std::vector<uint32_t> lengths;
    // The maker is shared beyond this test and captures the locals by reference. It records each
    // length asked for, so a second script array for the same view would show up as a second
    // entry.
    setScriptTypedArrayMaker([&](TypedArrayType type, ArrayBuffer &, uint32_t, uint32_t length) {
        EXPECT_EQ(type, TypedArrayType::UINT16);
        lengths.push_back(length);
        return std::make_shared<FakeScriptArray>(live);
    });
    {
        Uint16Array first(6);
        Uint16Array copy = first;
        EXPECT_EQ(live, 1);
        EXPECT_EQ(copy.getJSTypedArray(), first.getJSTypedArray());
        EXPECT_EQ(copy.buffer(), first.buffer());
        // Resetting the original drops only its own share; the script array goes when the copy
        // leaves the block.
        first.reset();
        EXPECT_EQ(live, 1) << "the copy still holds it";
    }
    // Removed before the locals it refers to go out of scope, so that typed arrays made by later
    // tests cannot call it.
    setScriptTypedArrayMaker(nullptr);
    EXPECT_EQ(live, 0);
    EXPECT_EQ(lengths, std::vector<uint32_t>{6});
}

TEST(TypedArrays, CopyConvertsBetweenElementTypes) {
    Float32Array source(2);
    source[0] = 1.7F;
    source[1] = -1.7F;
    TypedArray floats = source;

    TypedArray bytesOut = Uint8Array(2);
    ASSERT_TRUE(copyIntoTypedArray(bytesOut, 0, floats));
    // Conversion drops the fraction and then wraps to the element size: 1.7 becomes 1, and -1.7
    // becomes -1, which is 255 in eight bits.
    EXPECT_EQ(std::get<Uint8Array>(bytesOut)[0], 1);
    EXPECT_EQ(std::get<Uint8Array>(bytesOut)[1], 255);

    TypedArray ints = Int32Array(3);
    // The offset counts destination elements: two values from index 1 exactly fill the three
    // slots.
    ASSERT_TRUE(copyIntoTypedArray(ints, 1, floats));
    EXPECT_EQ(std::get<Int32Array>(ints)[1], 1);
    EXPECT_EQ(std::get<Int32Array>(ints)[2], -1);

    TypedArray sameType = Float32Array(2);
    ASSERT_TRUE(copyIntoTypedArray(sameType, 0, floats));
    EXPECT_EQ(std::get<Float32Array>(sameType)[1], -1.7F);

    TypedArray small = Uint8Array(1);
    EXPECT_FALSE(copyIntoTypedArray(small, 0, floats)) << "two elements do not fit one";
    // A copy that does not fit is refused as a whole; the first element is not written even though
    // there is room for it.
    EXPECT_EQ(std::get<Uint8Array>(small)[0], 0);

    // Signed elements are read as their 32-bit pattern.
    EXPECT_EQ(typedArrayElementAsInteger(TypedArray(Int8Array(bytes({0xFF}))), 0), 4294967295LL);
}

TEST(DataViews, IntegerReadersExtendByTheirKind) {
    const DataView view(bytes({0xFF, 0x00, 0x80}));
    EXPECT_EQ(readInt(view, readerKind("getInt8"), 0), -1);
    EXPECT_EQ(readInt(view, readerKind("getUint8"), 0), 255);
    // Bytes 00 80 are read with the low byte first, as 0x8000: -32768 when signed, 32768 when
    // unsigned. The offset of 1 also shows that readers need no alignment.
    EXPECT_EQ(readInt(view, readerKind("getInt16"), 1), -32768);
    EXPECT_EQ(readInt(view, readerKind("getUint16"), 1), 32768);
    // Zero stands for a name that has no integer reader.
    EXPECT_EQ(readerKind("getFloat16"), 0U);
    EXPECT_EQ(readerName(gfx::getFormatInfo(gfx::Format::RGBA8)), "Uint8");
    EXPECT_EQ(readerName(gfx::getFormatInfo(gfx::Format::RG16F)), "Float16");
    EXPECT_EQ(readerName(gfx::getFormatInfo(gfx::Format::R32I)), "Int32");
}

TEST(MapBuffer, VisitsEveryComponentIntoACopyOrInPlace) {
    IntrusivePtr<ArrayBuffer> buffer = new ArrayBuffer(36);
    const DataView source(buffer);
    for (uint32_t i = 0; i < 9; ++i) source.setFloat32(i * 4, static_cast<float>(i));

    std::vector<uint32_t> components;
    const auto twice = [&components](const MapValue &v, uint32_t component, const DataView &) -> MapValue {
        components.push_back(component);
        return std::get<float>(v) * 2.0F;
    };
    // With no length given the window runs to the end of the buffer: 36 bytes at a stride of 12
    // give three elements of three floats, hence nine calls.
    const DataView mapped = mapBuffer(source, twice, gfx::Format::RGB32F, 0, std::nullopt, 12);
    EXPECT_EQ(components, (std::vector<uint32_t>{0, 1, 2, 0, 1, 2, 0, 1, 2}));
    ASSERT_FALSE(mapped.empty());
    EXPECT_NE(mapped.buffer(), buffer.get());
    EXPECT_EQ(mapped.getFloat32(32), 16.0F);
    EXPECT_EQ(source.getFloat32(32), 8.0F) << "the source is left alone";

    // Passing the source as the output writes the results back into it, and the returned view is
    // empty because no new buffer is made.
    const DataView inPlace = mapBuffer(source, twice, gfx::Format::RGB32F, 0, std::nullopt, 12, &source);
    EXPECT_TRUE(inPlace.empty());
    EXPECT_EQ(source.getFloat32(32), 16.0F);
}

TEST(MapBuffer, LeavesOutElementsReachingPastTheWindowAndRefusesFormatsWithoutAccessors) {
    // Float formats are read as 32-bit floats at each component: the last component of an RGBA16F element at
    // byte 6 would read bytes 6-9 of an 8-byte window.
    const DataView source(new ArrayBuffer(8));
    int calls = 0;
    const auto count = [&calls](const MapValue &v, uint32_t, const DataView &) {
        ++calls;
        return v;
    };
    ::testing::internal::CaptureStdout();
    mapBuffer(source, count, gfx::Format::RGBA16F, 0, std::nullopt, 8);
    mapBuffer(source, count, gfx::Format::R11G11B10F, 0, std::nullopt, 4);
    mapBuffer(source, count, gfx::Format::RGB5A1, 0, std::nullopt, 2);
    const std::string log = ::testing::internal::GetCapturedStdout();
    // The count spans all three calls: 0 for RGBA16F, 3 for R11G11B10F and 0 for RGB5A1, whose
    // callback is not reached.
    EXPECT_EQ(calls, 3) << "no RGBA16F element fits; of the two 4-byte R11G11B10F elements only the first";
    EXPECT_NE(log.find("mapBuffer, no accessor for format RGB5A1"), std::string::npos) << log;

    const DataView ints(bytes({1, 2, 3, 4}));
    // Returns a float where an integer format expects an integer, to reach the type check on the
    // callback's result.
    const auto wrongKind = [](const MapValue &, uint32_t, const DataView &) -> MapValue { return 1.0F; };
    ::testing::internal::CaptureStdout();
    const DataView out = mapBuffer(ints, wrongKind, gfx::Format::RG8UI, 0, std::nullopt, 2);
    const std::string wrong = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(wrong.find("mapBuffer, wrong data type, expect int32_t"), std::string::npos) << wrong;
    EXPECT_EQ(out.getUint8(3), 4) << "the component is left as it was";
}

TEST(ByteBufferBuilder, PadsToAlignmentsWithZeros) {
    ByteBufferBuilder builder;
    const uint32_t first = builder.addBuffer(bytes({1, 2, 3, 4, 5}));
    builder.alignAs(4);
    const uint32_t second = builder.addBuffer(bytes({6, 7, 8, 9}));
    // An alignment of 0 adds nothing, and the following alignAs(4) finds the length already at 12,
    // so neither changes the result. The first alignAs(4) took the length from 5 to 8 with three
    // zeros.
    builder.alignAs(0);
    builder.alignAs(4);
    EXPECT_EQ(first, 0U);
    EXPECT_EQ(second, 8U);
    EXPECT_EQ(builder.length(), 12U);
    IntrusivePtr<ArrayBuffer> out = builder.getBuffer();
    ASSERT_EQ(out->byteLength(), 12U);
    EXPECT_EQ(std::vector<uint8_t>(out->getData(), out->getData() + 12),
              (std::vector<uint8_t>{1, 2, 3, 4, 5, 0, 0, 0, 6, 7, 8, 9}));
}

TEST(TypedArrays, FormatsPickTheirElementType) {
    struct Case {
        gfx::Format format;
        // The position of the expected type within the TypedArray variant, so reordering the
        // variant changes these numbers. RG16F does not share the alternative of RGB32F, while the
        // packed R11G11B10F and RGB5A1 do.
        size_t alternative;
    };
    const Case cases[] = {{gfx::Format::RGBA8, 4},   {gfx::Format::RG16I, 2},   {gfx::Format::R32UI, 6},
                          {gfx::Format::RG16F, 5},   {gfx::Format::RGB32F, 7},  {gfx::Format::RGBA8SN, 1},
                          {gfx::Format::R11G11B10F, 7}, {gfx::Format::RGB5A1, 7}};
    for (const Case &c : cases) {
        const TypedArray array = createTypedArrayForFormat(c.format, 3);
        EXPECT_EQ(array.index(), c.alternative) << gfx::getFormatInfo(c.format).name;
        // The count passed in is the array's number of elements; it is not multiplied by the
        // format's components.
        EXPECT_EQ(typedArrayLength(array), 3U);
    }
}

} // namespace
} // namespace qz::test

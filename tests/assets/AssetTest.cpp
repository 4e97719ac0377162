/*
 * Checks the asset base type, the script-style byte buffer and the buffer, text and image assets
 * through their public calls. Objects are made on the heap under IntrusivePtr, so the exact
 * reference counts asserted here include the test's own handles. Ownership of memory runs through
 * the image tests: a decoded Image hands its block over, a memory source is only shared, and mip
 * views point into their parent's bytes. The storage maker of ArrayBuffer is shared by all
 * buffers, so the test that installs one must take it out again before it ends.
 */
#include <gtest/gtest.h>

#include <boost/any.hpp>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "3d/misc/ArrayBuffer.h"
#include "assets/Asset.h"
#include "assets/ImageAsset.h"
#include "assets/SimpleAssets.h"
#include "base/LogCapture.h"
#include "image/Image.h"
#include "image/ImageFixtures.h"

namespace qz::test {
namespace {

TEST(Asset, NativeUrlAndDependencyFollowTheNativeField) {
    struct Case {
        std::string nativeUrl;
        std::string native;
        std::string url;
    };
    // A url that was set explicitly wins over the native field. Otherwise the url comes from the
    // native field: "/textures/a.png" loses its leading slash, while a bare extension such as
    // ".png", or a name without the slash, gives an empty url.
    const Case cases[] = {
        {"", "", ""},
        {"set/by/script.png", "/ignored.png", "set/by/script.png"},
        {"", "/textures/a.png", "textures/a.png"},
        {"", ".png", ""},
        {"", "a.png", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.native);
        IntrusivePtr<Asset> asset = new Asset();
        asset->_nativeUrl = c.nativeUrl;
        asset->_native = c.native;
        asset->_uuid = "u-1";
        EXPECT_EQ(asset->getNativeUrl(), c.url);
        // The string form is the stored url, not the derived one: for "/textures/a.png" it stays
        // empty although getNativeUrl returns "textures/a.png".
        EXPECT_EQ(asset->toString(), c.nativeUrl);
        EXPECT_TRUE(asset->_nativeUrl == c.nativeUrl) << "reading the url changes nothing";
        const NativeDep dep = asset->getNativeDep();
        // With an empty native field the dependency is blank as a whole, so even the uuid "u-1" is
        // withheld.
        EXPECT_EQ(dep.uuid, c.native.empty() ? "" : "u-1");
        EXPECT_EQ(dep.ext, c.native);
        EXPECT_EQ(dep.isNative, !c.native.empty());
    }
}

TEST(Asset, LifecycleFields) {
    IntrusivePtr<Asset> asset = new Asset();
    EXPECT_TRUE(asset->validate());
    EXPECT_TRUE(asset->isLoaded());
    EXPECT_TRUE(asset->getNativeAsset().empty());
    asset->_uuid = "kept";
    // Without an argument initDefault keeps the uuid it finds; the second call passes one and
    // replaces it.
    asset->initDefault();
    EXPECT_EQ(asset->getUuid(), "kept");
    EXPECT_TRUE(asset->isDefault());
    asset->initDefault(std::string("new"));
    EXPECT_EQ(asset->getUuid(), "new");

    asset->_native = "/a.png";
    asset->_nativeUrl = "a.png";
    // destruct empties both native strings but leaves the uuid, which still is the one given to
    // initDefault.
    asset->destruct();
    EXPECT_EQ(asset->_native, "");
    EXPECT_EQ(asset->_nativeUrl, "");
    EXPECT_EQ(asset->getUuid(), "new");

    // One reference is added and two are released, yet the count must end at zero: the unsigned
    // counter may not wrap below it.
    asset->addAssetRef();
    asset->decAssetRef(false);
    asset->decAssetRef(true);
    EXPECT_EQ(asset->getAssetRefCount(), 0U);

    asset->setNativeAsset(std::string("payload"));
    EXPECT_EQ(boost::any_cast<std::string>(asset->getNativeAsset()), "payload");
}

// Copies the contents out, so buffers compare by value and the result stays usable after a
// temporary buffer is gone.
Bytes bytesOf(const ArrayBuffer &buffer) { return Bytes(buffer.getData(), buffer.getData() + buffer.byteLength()); }

// Positions as the script language's slice reads them: negative from the end, clamped, never reversed.
TEST(ArrayBuffer, SliceClampsLikeTheScriptLanguage) {
    const Bytes content = payloadOf(10, 1);
    IntrusivePtr<ArrayBuffer> buffer = new ArrayBuffer(content.data(), 10);
    struct Case {
        int64_t begin;
        int64_t end;
        size_t from;
        size_t to;
    };
    // With ten bytes, -3 becomes 10 - 3 = 7, -100 is clamped to 0 and 100 to 10. A begin of 11 is
    // clamped to 10 and gives an empty slice, as does an end that lies before the begin.
    const Case cases[] = {
        {2, 5, 2, 5}, {0, 10, 0, 10}, {4, 4, 4, 4}, {5, 2, 5, 5},       {-3, 10, 7, 10},
        {0, -1, 0, 9}, {-100, 3, 0, 3}, {8, 100, 8, 10}, {11, 20, 10, 10}, {-1, -5, 9, 9},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.begin) + ", " + std::to_string(c.end));
        IntrusivePtr<ArrayBuffer> part = buffer->slice(c.begin, c.end);
        EXPECT_EQ(bytesOf(*part), Bytes(content.begin() + static_cast<long>(c.from), content.begin() + static_cast<long>(c.to)));
    }
    // Even a slice over the whole range must be a copy. Flipping every bit of the first byte is
    // certain to change it, so shared memory would show up in the comparison with the original.
    IntrusivePtr<ArrayBuffer> whole = buffer->slice(0, 10);
    EXPECT_NE(whole->getData(), buffer->getData());
    whole->getData()[0] ^= 0xFF;
    EXPECT_EQ(bytesOf(*buffer), content);
    EXPECT_EQ(bytesOf(ArrayBuffer(4)), Bytes(4, 0));
}

// The storage the bindings install: records when it is made and released.
struct CountingStorage final : ArrayBuffer::Storage {
    // A null source asks for zero-filled memory of the given length; otherwise the bytes are
    // copied and the caller's memory may go.
    CountingStorage(const uint8_t *bytes, uint32_t length, int &alive)
        : memory(bytes ? Bytes(bytes, bytes + length) : Bytes(length, 0)), live(alive) {
        ++live;
    }
    ~CountingStorage() override { --live; }
    uint8_t *data() const override { return const_cast<uint8_t *>(memory.data()); }
    uint32_t byteLength() const override { return static_cast<uint32_t>(memory.size()); }
    // Any non-null pointer serves here, since the test compares it with null and never follows it.
    se::Object *scriptObject() const override { return reinterpret_cast<se::Object *>(const_cast<Bytes *>(&memory)); }

    Bytes memory;
    // Refers to the test's own counter, which must outlive each storage that was given it.
    int &live;
};

TEST(ArrayBuffer, NewBuffersTakeTheInstalledStorageAndReleaseIt) {
    int live = 0;
    ArrayBuffer::setStorageMaker([&live](const uint8_t *bytes, uint32_t length) {
        return std::make_unique<CountingStorage>(bytes, length, live);
    });
    {
        // The payload vector dies at the end of this statement, so the comparison below holds only
        // if the storage took a copy.
        IntrusivePtr<ArrayBuffer> buffer = new ArrayBuffer(payloadOf(6, 3).data(), 6);
        EXPECT_EQ(live, 1);
        EXPECT_NE(buffer->getJSArrayBuffer(), nullptr);
        EXPECT_EQ(bytesOf(*buffer), payloadOf(6, 3));
        // Adopting other memory lets the first go.
        buffer->setJSArrayBuffer(std::make_unique<CountingStorage>(nullptr, 2, live));
        EXPECT_EQ(live, 1);
        EXPECT_EQ(buffer->byteLength(), 2U);
    }
    EXPECT_EQ(live, 0);
    // The installed maker refers to the local counter, so it has to go before this function
    // returns. Buffers made afterwards have no script object.
    ArrayBuffer::setStorageMaker(nullptr);
    IntrusivePtr<ArrayBuffer> native = new ArrayBuffer(3);
    EXPECT_EQ(native->getJSArrayBuffer(), nullptr);
    EXPECT_EQ(bytesOf(*native), Bytes(3, 0));
}

TEST(BufferAsset, HoldsACountedBufferAndRefusesOtherValues) {
    IntrusivePtr<BufferAsset> asset = new BufferAsset();
    // A fresh buffer asset is not valid until it holds a buffer, unlike the plain Asset above.
    EXPECT_FALSE(asset->validate());
    EXPECT_EQ(asset->buffer(), nullptr);
    IntrusivePtr<ArrayBuffer> buffer = new ArrayBuffer(8);
    asset->setNativeAsset(buffer);
    EXPECT_TRUE(asset->validate());
    // The two holders are the test's handle and the asset; nothing made for the call itself may
    // keep a third.
    EXPECT_EQ(buffer->getReferenceCount(), 2);
    EXPECT_EQ(boost::any_cast<IntrusivePtr<ArrayBuffer>>(asset->getNativeAsset()).get(), buffer.get());
    try {
        asset->setNativeAsset(42);
        ADD_FAILURE() << "expected a bad cast";
    } catch (const boost::bad_any_cast &error) {
        EXPECT_STREQ(error.what(), "boost::bad_any_cast: failed conversion using boost::any_cast");
    }
    // The refused value must leave the buffer held before it in place.
    EXPECT_EQ(asset->getArrayBuffer(), buffer.get());

    IntrusivePtr<TextAsset> text = new TextAsset();
    text->text = "words";
    EXPECT_EQ(text->toString(), "words");
}

IntrusivePtr<Image> decodedImage(const Bytes &file) {
    IntrusivePtr<Image> image = new Image();
    // An ASSERT would not compile here, because it returns without a value and this function
    // returns an image.
    EXPECT_TRUE(image->initWithImageData(file.data(), static_cast<uint32_t>(file.size())));
    return image;
}

TEST(ImageAsset, TakesOverADecodedImage) {
    const Bytes pixels = patternRgba(4, 2);
    IntrusivePtr<Image> image = decodedImage(rgbaPng(4, 2, pixels));
    // The address is noted before the handover, so the test can tell that the block moves to the
    // asset and is not copied.
    const uint8_t *block = image->getData();
    IntrusivePtr<ImageAsset> asset = new ImageAsset();
    asset->setNativeAsset(image.get());
    // The image has to give up its pointer, or both objects would free the same block.
    EXPECT_EQ(image->getData(), nullptr);
    image = nullptr; // the asset's pixels outlive the image
    EXPECT_EQ(asset->getData(), block);
    EXPECT_EQ(Bytes(asset->getData(), asset->getData() + asset->getDataLength()), pixels);
    EXPECT_TRUE(asset->getNeedFreeData());
    EXPECT_EQ(asset->getWidth(), 4U);
    EXPECT_EQ(asset->getHeight(), 2U);
    EXPECT_EQ(asset->getFormat(), 35U);

    // A second image replaces the first block, which the asset frees (the sanitizer pass checks it is not lost).
    IntrusivePtr<Image> second = decodedImage(mipPackage({astc(4, 4, 1, 4, 4, payloadOf(16, 1))}));
    // The package carries one level of 16 bytes, hence the single entry in the size list.
    asset->setNativeAsset(second.get());
    EXPECT_EQ(asset->getFormat(), 89U);
    EXPECT_EQ(asset->getMipmapLevelDataSize(), (std::vector<uint32_t>{16}));
    EXPECT_TRUE(asset->isCompressed());
}

TEST(ImageAsset, SharesScriptMemoryWithoutOwningIt) {
    IntrusivePtr<ImageAsset> asset = new ImageAsset();
    // Starts from a block the asset owns, so that taking script memory must also end that
    // ownership.
    asset->setNativeAsset(decodedImage(rgbaPng(2, 2, patternRgba(2, 2))).get());
    ASSERT_TRUE(asset->getNeedFreeData());

    IntrusivePtr<ArrayBuffer> first = new ArrayBuffer(16);
    IntrusivePtr<ArrayBuffer> second = new ArrayBuffer(32);
    IMemoryImageSource source;
    source.data = first;
    source.width = 2;
    source.height = 2;
    source.format = 36;
    asset->setNativeAsset(source);
    // The decoded block is freed and the flag cleared: the script's memory must never be freed by the asset.
    EXPECT_FALSE(asset->getNeedFreeData());
    EXPECT_EQ(asset->getData(), first->getData());
    EXPECT_EQ(asset->getDataLength(), 16U);
    EXPECT_EQ(first->getReferenceCount(), 3);
    EXPECT_EQ(asset->getFormat(), 36U);

    source.data = second;
    asset->setNativeAsset(source);
    // The record was pointed at the second buffer and the asset let the first go, which leaves the
    // test's handle alone.
    EXPECT_EQ(first->getReferenceCount(), 1);
    EXPECT_EQ(second->getReferenceCount(), 3); // here, in the record and in the asset
    EXPECT_EQ(asset->getData(), second->getData());

    // 4 + 12 = 16 ends exactly at the end of the buffer and is accepted.
    asset->setData(first, 4, 12);
    EXPECT_EQ(asset->getData(), first->getData() + 4);
    EXPECT_EQ(asset->getDataLength(), 12U);
    EXPECT_EQ(asset->getArrayBuffer(), first.get());
    // 4 + 13 = 17 exceeds the 16 bytes. The asset then has no data and releases the buffer; it
    // does not keep the earlier view.
    asset->setData(first, 4, 13); // past the end
    EXPECT_EQ(asset->getData(), nullptr);
    EXPECT_EQ(first->getReferenceCount(), 1);
}

TEST(ImageAsset, UnknownNativeAssetsAreLoggedAndIgnored) {
    IntrusivePtr<ImageAsset> asset = new ImageAsset();
    asset->setWidth(7);
    const auto lines = testing::parseLog(testing::captureStdout([&] {
        asset->setNativeAsset(3.5);
        asset->setNativeAsset(boost::any());
    }));
    // Two calls but one line: the double is reported, while an empty value is ignored in silence.
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_EQ(lines[0].level, "WARN");
    EXPECT_EQ(lines[0].message, "ImageAsset::setNativeAsset, unknown type!");
    EXPECT_EQ(asset->getWidth(), 7U);
}

TEST(ImageAsset, MipViewsShareTheMemoryLevelByLevel) {
    IntrusivePtr<ArrayBuffer> buffer = new ArrayBuffer(256 + 64 + 16 + 8 + 4);
    IMemoryImageSource source;
    source.data = buffer;
    source.width = 16;
    source.height = 4;
    source.mipmapLevelDataSize = {256, 64, 16, 8, 4};
    IntrusivePtr<ImageAsset> asset = new ImageAsset();
    asset->_uuid = "chain";
    asset->setNativeAsset(source);

    const auto levels = asset->extractMipmaps();
    ASSERT_EQ(levels.size(), 5U);
    // Each side halves and stops at 1, so from 4x1 on only the width shrinks.
    const uint32_t sizes[5][2] = {{16, 4}, {8, 2}, {4, 1}, {2, 1}, {1, 1}};
    // Running sums of the level sizes: 256, 256 + 64 = 320, 320 + 16 = 336, 336 + 8 = 344.
    const uint32_t offsets[5] = {0, 256, 320, 336, 344};
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(levels[i]->getWidth(), sizes[i][0]);
        EXPECT_EQ(levels[i]->getHeight(), sizes[i][1]);
        EXPECT_EQ(levels[i]->getData(), buffer->getData() + offsets[i]);
        EXPECT_EQ(levels[i]->getDataLength(), source.mipmapLevelDataSize[i]);
        EXPECT_FALSE(levels[i]->getNeedFreeData());
        EXPECT_EQ(levels[i]->getUuid(), "chain");
        EXPECT_TRUE(levels[i]->getMipmapLevelDataSize().empty());
    }
    const auto level0 = asset->extractMipmap0();
    EXPECT_EQ(level0->getData(), buffer->getData());
    EXPECT_EQ(level0->getDataLength(), 256U);

    // Without level sizes the asset itself is returned as the one level, not a copy.
    IntrusivePtr<ImageAsset> single = new ImageAsset();
    const auto itself = single->extractMipmaps();
    ASSERT_EQ(itself.size(), 1U);
    EXPECT_EQ(itself[0].get(), single.get());
}

TEST(ImageAsset, FormatsAndTheFixedFlag) {
    // The edges matter: 72 and 102 count as compressed while 71 and 103 do not, and 1026 does
    // while 1027 does not.
    for (uint32_t format : {72U, 89U, 102U, 1024U, 1025U, 1026U}) EXPECT_TRUE(PixelFormat::isCompressed(format)) << format;
    for (uint32_t format : {35U, 36U, 71U, 103U, 116U, 1027U}) EXPECT_FALSE(PixelFormat::isCompressed(format)) << format;
    IntrusivePtr<ImageAsset> asset = new ImageAsset();
    asset->setFormat(72);
    EXPECT_FALSE(asset->isFormatFixed());
    EXPECT_TRUE(asset->isCompressed());
    // Sets the format and the flag together, whereas setFormat above leaves the flag clear.
    asset->setFixedFormat(35);
    EXPECT_TRUE(asset->isFormatFixed());
    EXPECT_EQ(asset->getFormat(), 35U);
}

} // namespace
} // namespace qz::test

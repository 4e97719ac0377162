// The asset units on a real script engine: their totals, the script memory an image asset points at (kept by the
// asset, whatever script lets go of), and texture listeners whose script object was collected while the texture
// lived on natively.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "assets/ImageAsset.h"
#include "assets/Texture2D.h"
#include "bindings/auto/jsb_assets_auto.h"
#include "bindings/auto/jsb_nerova_auto.h"
#include "bindings/jswrapper/EngineFixture.h"
#include "bindings/kit/jsb_kit_units.h"
#include "bindings/manual/jsb_assets_manual.h"

namespace {

class AssetsUnit : public setest::EngineTest {
protected:
    void queueRegistrations() override {
        engine->queueRegistration(register_all_nerova);
        engine->queueRegistration(register_all_assets);
        engine->queueRegistration([](se::Object *global) {
            se::ScriptEngine::instance()->queueAfterCleanupHook([] { se::ClassRegistry::clear(); });
            return register_all_assets_manual(global);
        });
    }
    template <typename T>
    T *nativeOf(const std::string &expression) {
        se::Value v = eval(expression);
        return v.isObject() ? se::nativeOf<T>(v.asObject()) : nullptr;
    }
};

TEST_F(AssetsUnit, RegistersItsClassesInTableOrderWithTheirMembers) {
    const jsb::kit::Unit &unit = jsb::assetsUnit();
    // Each class's rows (accessors, methods and statics), in the table's order.
    const std::pair<const char *, int> classes[] = {
        {"Error", 1},
        {"BoundingBox", 2},
        {"VertexIdChannel", 2},
        {"NativeDep", 4},
        {"IGeometryOptions", 2},
        {"CustomAttribute", 2},
        {"IGeometry", 13},
        {"DynamicCustomAttribute", 2},
        {"IDynamicGeometry", 12},
        {"Asset", 17},
        {"TextureBase", 25},
        {"SimpleTexture", 9},
        {"ITexture2DSerializeData", 2},
        {"ITexture2DCreateInfo", 6},
        {"Texture2D", 13},
        {"ITextureCubeMipmap", 6},
        {"ITextureCubeSerializeMipmapData", 6},
        {"MipmapAtlasLayoutInfo", 5},
        {"TextureCubeMipmapAtlasInfo", 2},
        {"TextureCubeSerializeData", 5},
        {"TextureCube", 16},
        {"IRenderTextureCreateInfo", 7},
        {"RenderTexture", 6},
        {"BufferAsset", 2},
        {"IPropertyInfo", 6},
        {"RasterizerStateInfo", 14},
        {"DepthStencilStateInfo", 21},
        {"BlendTargetInfo", 10},
        {"BlendStateInfo", 6},
        {"IPassStates", 11},
        {"IPassInfoFull", 19},
        {"ITechniqueInfo", 2},
        {"IBlockInfo", 5},
        {"ISamplerTextureInfo", 6},
        {"ITextureInfo", 6},
        {"ISamplerInfo", 5},
        {"IBufferInfo", 4},
        {"IImageInfo", 6},
        {"IInputAttachmentInfo", 5},
        {"IAttributeInfo", 7},
        {"IDefineInfo", 7},
        {"IBuiltin", 2},
        {"IBuiltinInfo", 4},
        {"IBuiltins", 3},
        {"IDescriptorInfo", 8},
        {"IShaderSource", 3},
        {"IShaderInfo", 17},
        {"EffectAsset", 10},
        {"IMemoryImageSource", 4},
        {"ImageAsset", 15},
        {"SceneAsset", 2},
        {"TextAsset", 1},
        {"IMaterialInfo", 6},
        {"Material", 43},
        {"IGeometricInfo", 4},
        {"IFlatBuffer", 3},
        {"RenderingSubMesh", 19},
        {"BuiltinResMgr", 5},
        {"IMeshBufferView", 4},
        {"MorphTarget", 1},
        {"SubMeshMorph", 3},
        {"Morph", 3},
        {"MorphRenderingInstance", 4},
        {"MorphRendering", 1},
        {"StdMorphRendering", 0},
        {"Mesh", 29},
        {"IVertexBundle", 3},
        {"IMeshCluster", 4},
        {"ISubMesh", 5},
        {"IDynamicInfo", 3},
        {"IDynamicStruct", 2},
        {"IStruct", 14},
        {"ICreateInfo", 2},
        {"Skeleton", 8},
        {"ICreateMeshOptions", 1},
        {"ICreateDynamicMeshOptions", 3},
        {"MeshUtils", 5},
    };
    ASSERT_EQ(unit.classCount(), std::size(classes));
    size_t rows = 0;
    for (size_t i = 0; i < std::size(classes); ++i) {
        const auto &[script, count] = classes[i];
        EXPECT_STREQ(unit.classAt(i).script, script);
        EXPECT_EQ(unit.classAt(i).rowCount, count) << script;
        EXPECT_NE(unit.classNamed(script), nullptr) << script;
        rows += static_cast<size_t>(count);
    }
    EXPECT_EQ(unit.memberCount(), rows);
    // The unit's totals by kind: accessors (read-only ones among them), methods and statics.
    size_t accessors = 0, readOnly = 0, methods = 0, statics = 0;
    for (size_t i = 0; i < unit.classCount(); ++i) {
        const jsb::kit::ClassDef &cls = unit.classAt(i);
        for (size_t k = 0; k < cls.rowCount; ++k) {
            const jsb::kit::Row &row = cls.rows[k];
            if (row.kind == jsb::kit::RowKind::Accessor) {
                ++accessors;
                if (row.setBody == nullptr) ++readOnly;
            } else if (row.kind == jsb::kit::RowKind::Method) {
                ++methods;
            } else if (row.kind == jsb::kit::RowKind::Static) {
                ++statics;
            }
        }
    }
    EXPECT_EQ(accessors, 373U);
    EXPECT_EQ(readOnly, 24U);
    EXPECT_EQ(methods, 164U);
    EXPECT_EQ(statics, 14U);
    EXPECT_TRUE(truth("Object.keys(jsb).indexOf('Texture2D') > Object.keys(jsb).indexOf('Asset')"));
    EXPECT_TRUE(truth("Object.getPrototypeOf(jsb.Asset.prototype) === jsb.QZObject.prototype"));
    EXPECT_TRUE(truth("Object.getOwnPropertyDescriptor(jsb.Texture2D, '__isJSB').writable === false"));
    EXPECT_NE(se::ClassRegistry::get<qz::Texture2D>(), nullptr);
}

// The memory an image asset points at stays alive while it points there: a script ArrayBuffer behind a view, and
// a data holder's block freed early by script.
TEST_F(AssetsUnit, AnImageAssetKeepsTheScriptMemoryItPointsAt) {
    eval("var image = new jsb.ImageAsset();"
         "(function () { var b = new ArrayBuffer(64); new Uint8Array(b)[20] = 7; image.setData(new Uint8Array(b, 16, 8)); })();");
    collect();
    auto *image = nativeOf<qz::ImageAsset>("image");
    ASSERT_NE(image, nullptr);
    ASSERT_NE(image->getArrayBuffer(), nullptr);
    EXPECT_EQ(image->getArrayBuffer()->byteLength(), 64U) << "the whole buffer is held";
    EXPECT_EQ(image->getDataLength(), 8U);
    EXPECT_EQ(image->getData()[4], 7);

    // A holder owning its block, as a decoded image's record gives one.
    auto *block = static_cast<uint8_t *>(malloc(16));
    std::memset(block, 0x5A, 16);
    se::Value holder;
    jsb::kit::wrapShared(std::make_shared<qz::JSBNativeDataHolder>(block, 16), holder);
    ASSERT_TRUE(holder.isObject());
    engine->globalObject()->writeProperty("holder", holder);
    holder.assignUndefined();
    eval("image.setData(holder); holder.destroy(); holder = null;");
    collect();
    ASSERT_EQ(image->getDataLength(), 16U);
    EXPECT_EQ(image->getData()[15], 0x5A) << "the block outlives the holder's early free";

    eval("image.setData(null)");
    EXPECT_EQ(image->getData(), nullptr);
    EXPECT_EQ(image->getArrayBuffer(), nullptr);
}

// Level views of a chain keep the chain's asset, whose memory they point into, after script let go of it.
TEST_F(AssetsUnit, LevelViewsOutliveTheScriptsHoldOfTheirChain) {
    auto *block = static_cast<uint8_t *>(malloc(20));
    for (int i = 0; i < 20; ++i) block[i] = static_cast<uint8_t>(i);
    se::Value holder;
    jsb::kit::wrapShared(std::make_shared<qz::JSBNativeDataHolder>(block, 20), holder);
    engine->globalObject()->writeProperty("holder", holder);
    holder.assignUndefined(); // script alone holds it from here
    eval("var chain = new jsb.ImageAsset(); chain.setData(holder); chain.setWidth(2); chain.setHeight(2);"
         "chain.setMipmapLevelDataSize([16, 4]); var levels = chain.extractMipmaps();"
         "var first = levels[0].extractMipmap0(); holder = null; chain = null;");
    collect();
    EXPECT_EQ(wrappers("ImageAsset"), 3) << "the chain's script object was collected";
    EXPECT_TRUE(truth("Array.prototype.slice.call(levels[1].getData()).join(',') === '16,17,18,19'"))
        << eval("String(levels[1].getData())").asString();
    EXPECT_TRUE(truth("first.getData().length === 16 && first.getData()[15] === 15"));
}

// An asset reached through a counted reference (an element of a list of them, a counted record field, a texture
// property value) gets no "_ctor" call, also when its script object was collected and is made again; a plain
// pointer to it later gives that same object, without a call either.
TEST_F(AssetsUnit, CountedReferencesAreWrappedWithoutTheCtorHook) {
    eval("var hooks = { image: 0, texture: 0 };"
         "jsb.ImageAsset.prototype._ctor = function () { ++hooks.image; };"
         "jsb.Texture2D.prototype._ctor = function () { ++hooks.texture; };"
         "var tex = new jsb.Texture2D(), face = new jsb.ITextureCubeMipmap(), material = new jsb.Material();"
         "(function () {"
         "  tex.setMipmaps([new jsb.ImageAsset(), new jsb.ImageAsset()]);"
         "  face.front = new jsb.ImageAsset();"
         "  material._propsInternal = [{ albedo: new jsb.Texture2D() }];"
         "})();");
    EXPECT_TRUE(truth("hooks.image === 3 && hooks.texture === 2")) << "each construction runs the hook once";
    collect();
    EXPECT_EQ(wrappers("ImageAsset"), 0) << "the natives alone hold the images";
    EXPECT_EQ(wrappers("Texture2D"), 1);

    EXPECT_TRUE(truth("var levels = tex.getMipmaps(); levels.length === 2 && levels[0] instanceof jsb.ImageAsset &&"
                      "levels[0] !== levels[1] && hooks.image === 3"))
        << eval("hooks.image").asString();
    EXPECT_TRUE(truth("tex.getImage() === levels[0] && hooks.image === 3")) << "a plain pointer reuses the object";
    EXPECT_TRUE(truth("face.front instanceof jsb.ImageAsset && face.front === face.front && hooks.image === 3"));
    EXPECT_TRUE(truth("var albedo = material._propsInternal[0].albedo;"
                      "albedo instanceof jsb.Texture2D && albedo !== tex && hooks.texture === 2"))
        << eval("hooks.texture").asString();
}

// A need-free flag set from script never frees memory the asset only points into.
TEST_F(AssetsUnit, NeedFreeDataLeavesBufferMemoryAlone) {
    eval("var image = new jsb.ImageAsset(); image.setData(new Uint8Array(32)); image.setNeedFreeData(true);"
         "image.setData(null); image.setData(new ArrayBuffer(8)); image.setNeedFreeData(1);");
    qz::IntrusivePtr<qz::ImageAsset> held = nativeOf<qz::ImageAsset>("image");
    eval("image = null");
    collect();
    held = nullptr; // destroys the asset with the flag set: the buffer's memory goes with the buffer only
}

// A texture that native code keeps after its script object was collected: its listeners find no subscriber and
// call nothing; a new script object for it gets the events once it subscribes.
TEST_F(AssetsUnit, ListenersOfACollectedScriptObjectCallNothing) {
    eval("var calls = [];"
         "(function () {"
         "  var t = new jsb.Texture2D();"
         "  t._onGFXSamplerUpdated = function () { calls.push('old'); };"
         "  t._onGFXTextureUpdated = function () { calls.push('old texture'); };"
         "  t._onAfterAssignImage = function () { calls.push('old image'); };"
         "  t._registerGFXSamplerUpdatedListener();"
         "  t._registerListeners();"
         "  t.setFilters(1, 1);"
         "  globalThis.held = t;"
         "})();");
    qz::IntrusivePtr<qz::Texture2D> texture = nativeOf<qz::Texture2D>("held");
    ASSERT_NE(texture, nullptr);
    eval("held = null");
    collect();
    EXPECT_EQ(texture->getScriptObject(), nullptr) << "the script object was collected";
    texture->setFilters(qz::gfx::Filter::POINT, qz::gfx::Filter::POINT);
    texture->setImage(new qz::ImageAsset());
    EXPECT_TRUE(truth("calls.join(',') === 'old'")) << eval("calls.join(',')").asString();

    se::Value fresh;
    ASSERT_TRUE(jsb::kit::wrap<qz::Texture2D>(texture.get(), fresh));
    engine->globalObject()->writeProperty("fresh", fresh);
    eval("fresh._onGFXSamplerUpdated = function (s) { calls.push('new'); }; fresh._registerGFXSamplerUpdatedListener();");
    texture->setMipFilter(qz::gfx::Filter::LINEAR);
    EXPECT_TRUE(truth("calls.join(',') === 'old,new'")) << eval("calls.join(',')").asString();
}

} // namespace

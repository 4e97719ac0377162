#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "renderer/pipeline/RenderPipeline.h"
#include "scene/Ambient.h"
#include "scene/FrameTestSupport.h"
#include "scene/Fog.h"
#include "scene/Octree.h"
#include "scene/PostSettings.h"
#include "scene/Root.h"
#include "scene/RootWithPipelineTest.h"
#include "scene/Shadows.h"

namespace qz::scene {
namespace {

// A pipeline that counts the root's pipeline-state notifications.
class CountingPipeline final : public pipeline::RenderPipeline {
public:
    void onGlobalPipelineStateChanged() override { ++changes; }
    int changes = 0;
};

class SceneSettingsTest : public test::RootWithPipelineTest<CountingPipeline> {
protected:
    void SetUp() override {
        RootWithPipelineTest::SetUp();
        if (HasFatalFailure()) return;
        pipeline->changes = 0;
    }
    MacroValue macro(const std::string &name) {
        auto it = pipeline->getMacros().find(name);
        return it == pipeline->getMacros().end() ? MacroValue() : it->second;
    }
    pipeline::PipelineSceneData *data() { return pipeline->getPipelineSceneData(); }
    // A new record activated into `runtime`.
    template <typename Record, typename Runtime>
    IntrusivePtr<Record> activated(Runtime *runtime) {
        IntrusivePtr<Record> record(new Record());
        record->activate(runtime);
        return record;
    }
};

TEST_F(SceneSettingsTest, FogWritesItsMacrosAndNotifiesOnlyWhenActivated) {
    IntrusivePtr<FogInfo> info(new FogInfo());
    info->setEnabled(true);
    info->setType(2);
    Fog &fog = *data()->getFog();
    fog.initialize(*info);
    fog.setType(1); // macros written, but the fog is not activated yet
    EXPECT_EQ(macro("QZ_USE_FOG"), MacroValue(int32_t{1}));
    EXPECT_EQ(pipeline->changes, 0);

    info->activate(&fog);
    EXPECT_EQ(macro("QZ_USE_FOG"), MacroValue(int32_t{2}));
    EXPECT_EQ(macro("QZ_USE_ACCURATE_FOG"), MacroValue(int32_t{0}));
    EXPECT_TRUE(fog.isActivated());
    const int afterActivate = pipeline->changes;

    info->setType(2); // the same values again: no write, no notification
    EXPECT_EQ(pipeline->changes, afterActivate);

    info->setEnabled(false);
    EXPECT_EQ(macro("QZ_USE_FOG"), MacroValue(int32_t{4}));
    EXPECT_EQ(pipeline->changes, afterActivate + 1);
    info->setEnabled(true);
    EXPECT_EQ(macro("QZ_USE_FOG"), MacroValue(int32_t{2}));
    EXPECT_EQ(fog.getType(), 2);
    info->setAccurate(true); // passed on, and the fog's type written again with the accurate flag
    EXPECT_TRUE(fog.isAccurate());
    EXPECT_EQ(macro("QZ_USE_ACCURATE_FOG"), MacroValue(int32_t{1}));
    EXPECT_EQ(macro("QZ_USE_FOG"), MacroValue(int32_t{2}));

    info->setFogColor(Color(255, 128, 0, 255));
    EXPECT_FLOAT_EQ(fog.getColorArray().x, 1.0F);
    EXPECT_NEAR(fog.getColorArray().y, 0.252F, 1e-3);
    EXPECT_FLOAT_EQ(fog.getColorArray().z, 0.0F);
    EXPECT_FLOAT_EQ(fog.getColorArray().w, 1.0F);
    info->setFogEnd(42.0F);
    EXPECT_FLOAT_EQ(fog.fogEnd, 42.0F);
}

TEST_F(SceneSettingsTest, AmbientFollowsTheModeAndScalesLightingColours) {
    IntrusivePtr<AmbientInfo> info(new AmbientInfo());
    Ambient &ambient = *data()->getAmbient();
    EXPECT_FLOAT_EQ(ambient.skyIllumHDR, 0.0F);
    info->activate(&ambient);
    EXPECT_FLOAT_EQ(ambient.skyIllumHDR, 20000.0F);

    struct Case {
        Vec4 sky;
        Color expected;
    };
    for (const Case &c : {Case{{2.0F, 1.0F, 0.5F, 1.0F}, {255, 127, 63, 255}},
                          Case{{0.5F, 0.25F, 0.0F, 1.0F}, {127, 63, 0, 255}}}) {
        info->setSkyColor(c.sky);
        const Color got = info->getSkyLightingColor();
        EXPECT_EQ(got.r, c.expected.r);
        EXPECT_EQ(got.g, c.expected.g);
        EXPECT_EQ(got.b, c.expected.b);
        EXPECT_EQ(got.a, c.expected.a);
    }
    EXPECT_EQ(ambient.skyColorHDR, Vec4(0.5F, 0.25F, 0.0F, 1.0F));

    data()->setHDR(false);
    info->setSkyIllum(5.0F);
    EXPECT_FLOAT_EQ(ambient.skyIllumLDR, 5.0F);
    EXPECT_FLOAT_EQ(ambient.skyIllumHDR, 20000.0F);
    EXPECT_FLOAT_EQ(ambient.getSkyIllum(), 5.0F);
}

TEST_F(SceneSettingsTest, PostSettingsAlwaysNotifyAndSkinSkipsUnchangedValues) {
    IntrusivePtr<PostSettingsInfo> post(new PostSettingsInfo());
    post->activate(data()->getPostSettings());
    post->activate(data()->getPostSettings());
    EXPECT_EQ(pipeline->changes, 2);
    post->setToneMappingType(1);
    EXPECT_EQ(macro("QZ_TONE_MAPPING_TYPE"), MacroValue(int32_t{1}));
    EXPECT_EQ(pipeline->changes, 3);

    IntrusivePtr<SkinInfo> skin(new SkinInfo());
    Skin &resource = *data()->getSkin();
    skin->activate(&resource);
    resource.enabled = false; // changed behind the record's back
    skin->setEnabled(true);    // equal to the record's value: the resource is left alone
    EXPECT_FALSE(resource.enabled);
    skin->setBlurRadius(0.5F);
    EXPECT_FLOAT_EQ(resource.blurRadius, 0.5F);
}

// Records keep a pointer to the runtime object they were activated into. When the pipeline's scene data goes
// with its pipeline, every record attached to it is detached, so that a later change writes nowhere; a record that
// goes first leaves nothing behind in the runtime object.
TEST_F(SceneSettingsTest, RecordsAreDetachedWhenTheirRuntimeObjectsGo) {
    IntrusivePtr<AmbientInfo> ambient(new AmbientInfo());
    IntrusivePtr<FogInfo> fog(new FogInfo());
    IntrusivePtr<SkinInfo> skin(new SkinInfo());
    IntrusivePtr<PostSettingsInfo> post(new PostSettingsInfo());
    IntrusivePtr<FogInfo> gone(new FogInfo());
    ambient->activate(data()->getAmbient());
    fog->activate(data()->getFog());
    gone->activate(data()->getFog());
    skin->activate(data()->getSkin());
    post->activate(data()->getPostSettings());
    gone = nullptr; // a record that goes first unlinks itself

    const bool attached[] = {ambient->getResource() != nullptr, fog->getResource() != nullptr,
                             skin->getResource() != nullptr, post->getResource() != nullptr};
    for (bool a : attached) EXPECT_TRUE(a);
    // A record activated into another object leaves the first.
    IntrusivePtr<FogInfo> moved(new FogInfo());
    moved->activate(data()->getFog());
    {
        Fog local;
        moved->activate(&local);
        EXPECT_EQ(moved->getResource(), &local);
    }
    EXPECT_EQ(moved->getResource(), nullptr);

    pipeline->destroy();
    ASSERT_TRUE(root->setRenderPipeline(new CountingPipeline())); // the old pipeline and its scene data go
    pipeline = nullptr;
    const bool detached[] = {ambient->getResource() == nullptr, fog->getResource() == nullptr,
                             skin->getResource() == nullptr, post->getResource() == nullptr};
    for (bool d : detached) EXPECT_TRUE(d);
    ambient->setSkyIllum(5.0F);
    fog->setFogDensity(0.5F);
    fog->setEnabled(true);
    skin->setBlurRadius(0.2F);
    post->setToneMappingType(1);
    EXPECT_FLOAT_EQ(fog->getFogDensity(), 0.5F);
}

// A record's switch passes a new value on to its runtime object and leaves the object alone when the value is the
// record's already, even where the object was changed behind the record's back.
TEST_F(SceneSettingsTest, RecordSwitchesPassOnOnlyANewValue) {
    IntrusivePtr<FogInfo> fog = activated<FogInfo>(data()->getFog());
    IntrusivePtr<SkinInfo> skin = activated<SkinInfo>(data()->getSkin());
    IntrusivePtr<ShadowsInfo> shadows = activated<ShadowsInfo>(data()->getShadows());
    IntrusivePtr<OctreeInfo> octree = activated<OctreeInfo>(data()->getOctree());
    struct Case {
        const char *name;
        bool recordValue;
        std::function<void(bool)> setRecord, setRuntime;
        std::function<bool()> runtime;
    };
    const Case cases[] = {
        {"fog accurate", fog->isAccurate(), [&](bool v) { fog->setAccurate(v); },
         [&](bool v) { data()->getFog()->setAccurateDirect(v); }, [&] { return data()->getFog()->isAccurate(); }},
        {"skin enabled", skin->isEnabled(), [&](bool v) { skin->setEnabled(v); },
         [&](bool v) { data()->getSkin()->enabled = v; }, [&] { return data()->getSkin()->enabled; }},
        {"shadows enabled", shadows->isEnabled(), [&](bool v) { shadows->setEnabled(v); },
         [&](bool v) { data()->getShadows()->setEnabledDirect(v); },
         [&] { return data()->getShadows()->isEnabled(); }},
        {"octree enabled", octree->isEnabled(), [&](bool v) { octree->setEnabled(v); },
         [&](bool v) { data()->getOctree()->setEnabled(v); }, [&] { return data()->getOctree()->isEnabled(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.setRuntime(!c.recordValue);
        c.setRecord(c.recordValue); // the record's value already: not passed on
        EXPECT_EQ(c.runtime(), !c.recordValue);
        c.setRecord(!c.recordValue);
        c.setRecord(c.recordValue); // a change each time: both passed on
        EXPECT_EQ(c.runtime(), c.recordValue);
    }
}

// In LDR mode each of the ambient record's values writes the LDR member of the record and of its runtime object,
// and leaves both HDR members as they were.
TEST_F(SceneSettingsTest, AmbientRecordWritesTheModesMemberThrough) {
    Ambient &ambient = *data()->getAmbient();
    IntrusivePtr<AmbientInfo> info = activated<AmbientInfo>(&ambient);
    data()->setHDR(false);
    const Vec4 value(0.1F, 0.2F, 0.3F, 0.4F);
    info->setSkyColor(value);
    info->setGroundAlbedo(value);
    info->setSkyIllum(7.0F);
    const Vec4 initialSky(0.2F, 0.5F, 0.8F, 1.0F);
    const Vec4 initialGround(0.2F, 0.2F, 0.2F, 1.0F);
    EXPECT_EQ(info->skyColorLDR, value);
    EXPECT_EQ(ambient.skyColorLDR, value);
    EXPECT_EQ(info->skyColorHDR, initialSky);
    EXPECT_EQ(ambient.skyColorHDR, initialSky);
    EXPECT_EQ(info->groundAlbedoLDR, value);
    EXPECT_EQ(ambient.groundAlbedoLDR, value);
    EXPECT_EQ(info->groundAlbedoHDR, initialGround);
    EXPECT_EQ(ambient.groundAlbedoHDR, initialGround);
    EXPECT_FLOAT_EQ(info->skyIllumLDR, 7.0F);
    EXPECT_FLOAT_EQ(ambient.skyIllumLDR, 7.0F);
    EXPECT_FLOAT_EQ(info->skyIllumHDR, 20000.0F);
    EXPECT_FLOAT_EQ(ambient.skyIllumHDR, 20000.0F);
    EXPECT_EQ(info->getSkyColor(), value);
    EXPECT_EQ(ambient.getGroundAlbedo(), value);
}

} // namespace
} // namespace qz::scene

// The data side of the DragonBones unit: the runtime's factory (parsing, the data and atlas maps, building,
// skin, display and animation exchange), its build package, the parsed data of one file, and texture atlases
// with their regions.

#include <string>
#include <vector>

#include "bindings/auto/jsb_dragonbones_classes.h"

namespace jsb::dragonbones_unit {
namespace {

using namespace jsb::kit; // NOLINT(google-build-using-namespace): rows are written in the kit's terms
using namespace dragonBones; // NOLINT(google-build-using-namespace): the runtime's class names are the rows' words

// ---- factory --------------------------------------------------------------------------------------------------

// The text goes to the parser up to its first NUL, as the runtime reads C text.
DragonBonesData *parse3(BaseFactory *f, std::string raw, std::string name, float scale) {
    return f->parseDragonBonesData(raw.c_str(), name, scale);
}
DragonBonesData *parse2(BaseFactory *f, std::string raw, std::string name) {
    return f->parseDragonBonesData(raw.c_str(), name, 1.0F);
}
DragonBonesData *parse1(BaseFactory *f, std::string raw) { return f->parseDragonBonesData(raw.c_str(), "", 1.0F); }
DragonBonesData *dataNamed(BaseFactory *f, std::string name) { return f->getDragonBonesData(name); }
// Skeleton data and atlas data are kept and forgotten alike: null adds nothing, the name defaults to empty and
// forgetting disposes unless told not to.
template <auto Add, typename Data>
void addNamed(BaseFactory *f, Data *data, std::string name) {
    if (data) (f->*Add)(data, name);
}
template <auto Add, typename Data>
void addUnnamed(BaseFactory *f, Data *data) {
    addNamed<Add>(f, data, "");
}
template <auto Remove>
void removeNamed(BaseFactory *f, std::string name, bool dispose) {
    (f->*Remove)(name, dispose);
}
template <auto Remove>
void removeDisposing(BaseFactory *f, std::string name) {
    (f->*Remove)(name, true);
}
constexpr auto kAddData = &BaseFactory::addDragonBonesData;
constexpr auto kRemoveData = &BaseFactory::removeDragonBonesData;
constexpr auto kAddAtlas = &BaseFactory::addTextureAtlasData;
constexpr auto kRemoveAtlas = &BaseFactory::removeTextureAtlasData;
ArmatureData *armatureData2(BaseFactory *f, std::string name, std::string data) {
    return f->getArmatureData(name, data);
}
ArmatureData *armatureData1(BaseFactory *f, std::string name) { return f->getArmatureData(name, ""); }
void clear1(BaseFactory *f, bool dispose) { f->clear(dispose); }
void clear0(BaseFactory *f) { f->clear(true); }
template <typename... Names>
constexpr auto kBuildOf = &buildByNames<&BaseFactory::buildArmature, BaseFactory, Names...>;
bool replaceSlotDisplay6(BaseFactory *f, std::string data, std::string armature, std::string slotName,
                         std::string display, Slot *slot, int32_t index) {
    return slot != nullptr && f->replaceSlotDisplay(data, armature, slotName, display, slot, index);
}
bool replaceSlotDisplay5(BaseFactory *f, std::string data, std::string armature, std::string slotName,
                         std::string display, Slot *slot) {
    return slot != nullptr && f->replaceSlotDisplay(data, armature, slotName, display, slot, -1);
}
bool replaceSkin(BaseFactory *f, Armature *armature, SkinData *skin, bool isOverride, std::vector<std::string> exclude) {
    return armature != nullptr && skin != nullptr && f->replaceSkin(armature, skin, isOverride, &exclude);
}
bool changeSkin(BaseFactory *f, Armature *armature, SkinData *skin, std::vector<std::string> exclude) {
    return armature != nullptr && skin != nullptr && f->replaceSkin(armature, skin, false, &exclude);
}
bool replaceAnimation3(BaseFactory *f, Armature *armature, ArmatureData *data, bool isOverride) {
    return armature != nullptr && data != nullptr && f->replaceAnimation(armature, data, isOverride);
}
bool replaceAnimation2(BaseFactory *f, Armature *armature, ArmatureData *data) {
    return armature != nullptr && data != nullptr && f->replaceAnimation(armature, data, true);
}

constexpr Row kParseForms[] = {JSB_FORM_ON(0, &parse3), JSB_FORM_ON(1, &parse2), JSB_FORM_ON(2, &parse1)};
constexpr Row kAddDataForms[] = {JSB_FORM_ON(0, (&addNamed<kAddData, DragonBonesData>)),
                                 JSB_FORM_ON(1, (&addUnnamed<kAddData, DragonBonesData>))};
constexpr Row kRemoveDataForms[] = {JSB_FORM_ON(0, &removeNamed<kRemoveData>),
                                    JSB_FORM_ON(1, &removeDisposing<kRemoveData>)};
constexpr Row kAddAtlasForms[] = {JSB_FORM_ON(0, (&addNamed<kAddAtlas, TextureAtlasData>)),
                                  JSB_FORM_ON(1, (&addUnnamed<kAddAtlas, TextureAtlasData>))};
constexpr Row kRemoveAtlasForms[] = {JSB_FORM_ON(0, &removeNamed<kRemoveAtlas>),
                                     JSB_FORM_ON(1, &removeDisposing<kRemoveAtlas>)};
constexpr Row kArmatureDataForms[] = {JSB_FORM_ON(0, &armatureData2), JSB_FORM_ON(1, &armatureData1)};
constexpr Row kClearForms[] = {JSB_FORM_ON(0, &clear1), JSB_FORM_ON(1, &clear0)};
using S = std::string; // the build members' names
constexpr Row kBuildForms[] = {JSB_FORM_ON(0, (kBuildOf<S, S, S, S>)), JSB_FORM_ON(1, (kBuildOf<S, S, S>)),
                               JSB_FORM_ON(2, (kBuildOf<S, S>)), JSB_FORM_ON(3, kBuildOf<S>)};
constexpr Row kReplaceSlotDisplayForms[] = {JSB_FORM_ON(0, &replaceSlotDisplay6), JSB_FORM_ON(1, &replaceSlotDisplay5)};
constexpr Row kReplaceAnimationForms[] = {JSB_FORM_ON(0, &replaceAnimation3), JSB_FORM_ON(1, &replaceAnimation2)};

constexpr Row kBaseFactoryRows[] = {
    /// Whether building looks in every kept data for an armature the named data lacks.
    JSB_ACCESSOR(autoSearch, &BaseFactory::autoSearch),
    /// Skeleton data parsed from JSON text or binary bytes, kept under an optional name (empty: the data's own).
    JSB_OVERLOADS(parseDragonBonesData, kParseForms),
    /// The skeleton data kept under the given name, or null.
    JSB_METHOD_ON(getDragonBonesData, &dataNamed),
    /// Keeps the given data under a name (the data's own when missing or empty); null is ignored.
    JSB_OVERLOADS(addDragonBonesData, kAddDataForms),
    /// Forgets the data of the given name, disposing it unless the second argument is false.
    JSB_OVERLOADS(removeDragonBonesData, kRemoveDataForms),
    /// Keeps the given atlas data under a name (the atlas's own when missing or empty); null is ignored.
    JSB_OVERLOADS(addTextureAtlasData, kAddAtlasForms),
    /// Forgets the atlases of the given name, disposing them unless the second argument is false.
    JSB_OVERLOADS(removeTextureAtlasData, kRemoveAtlasForms),
    /// The named armature's data in the named skeleton data (any kept data when missing or empty), or null.
    JSB_OVERLOADS(getArmatureData, kArmatureDataForms),
    /// Forgets all kept data and atlases, disposing them unless the argument is false.
    JSB_OVERLOADS(clear, kClearForms),
    /// Builds the named armature from optional data, skin and atlas names (empty: any data, default skin), or null.
    JSB_OVERLOADS(buildArmature, kBuildForms),
    /// Shows the named data's armature, slot and display in the given slot, at an optional index; false if not found.
    JSB_OVERLOADS(replaceSlotDisplay, kReplaceSlotDisplayForms),
    /// Puts the skin's displays in the armature's slots, but for excluded slot names; true also clears the others.
    JSB_METHOD_ON(replaceSkin, &replaceSkin),
    /// Puts the skin's displays in the armature's slots but those named in the exclusion list; false on failure.
    JSB_METHOD_ON(changeSkin, &changeSkin),
    /// Gives the armature the animations of other armature data; true (default) replaces its own, false adds to them.
    JSB_OVERLOADS(replaceAnimation, kReplaceAnimationForms),
    /// The world clock the factory's armatures run on, or null.
    JSB_METHOD(getClock, &BaseFactory::getClock),
};

/// Makes an empty build package; the factory fills it while it builds an armature.
constexpr Row kPackageNew = JSB_NEW_ANY(BuildArmaturePackage);
constexpr Row kPackageRows[] = {
    /// The name of the skeleton data the armature is built from.
    JSB_ACCESSOR(dataName, &BuildArmaturePackage::dataName),
    /// The name of the atlas the armature's textures are found under.
    JSB_ACCESSOR(textureAtlasName, &BuildArmaturePackage::textureAtlasName),
    /// The skeleton data the armature is built from.
    JSB_ACCESSOR(data, &BuildArmaturePackage::data),
    /// The data of the armature being built.
    JSB_ACCESSOR(armature, &BuildArmaturePackage::armature),
    /// The skin the armature is built with.
    JSB_ACCESSOR(skin, &BuildArmaturePackage::skin),
};

// ---- parsed data ----------------------------------------------------------------------------------------------

void addArmature(DragonBonesData *data, ArmatureData *armature) {
    if (armature) data->addArmature(armature);
}
std::vector<unsigned> frameIndices(DragonBonesData *data) { return data->frameIndices; }
std::vector<std::string> armatureNames(DragonBonesData *data) { return data->getArmatureNames(); }

constexpr Row kDragonBonesDataRows[] = {
    /// The name the skeleton data was saved with.
    JSB_ACCESSOR(name, &DragonBonesData::name),
    /// Adds the armature data unless one of its name is there already; null is ignored.
    JSB_METHOD_ON(addArmature, &addArmature),
    /// The armature data of the given name, or null.
    JSB_METHOD(getArmature, &DragonBonesData::getArmature),
    /// The frame index array that the animations' cached frames point into.
    JSB_METHOD_ON(getFrameIndices, &frameIndices),
    /// The names of the data's armatures, in the file's order.
    JSB_METHOD_ON(getArmatureNames, &armatureNames),
};

// ---- atlases --------------------------------------------------------------------------------------------------

TextureData *createTexture(TextureAtlasData *atlas) { return atlas->createTexture(); }
// A texture data taken into the atlas belongs to it; none is nothing to add.
void addTexture(TextureAtlasData *atlas, TextureData *texture) {
    if (texture) atlas->addTexture(texture);
}

constexpr Row kTextureAtlasDataRows[] = {
    /// The atlas's name, by which the factory finds it.
    JSB_ACCESSOR(name, &TextureAtlasData::name),
    /// A new texture data of this atlas's kind, not yet added to it.
    JSB_METHOD_ON(createTexture, &createTexture),
    /// Stores the texture data under its name and takes it over; one whose name is taken is released; null is ignored.
    JSB_METHOD_ON(addTexture, &addTexture),
    /// The texture data of the given name, or null.
    JSB_METHOD(getTexture, &TextureAtlasData::getTexture),
};

Rectangle *textureFrame(TextureData *texture) { return texture->frame; }
TextureAtlasData *textureParent(TextureData *texture) { return texture->parent; }

constexpr Row kTextureDataRows[] = {
    /// The pixels the region covers in the atlas image, a view that stays with the texture.
    JSB_VIEW_METHOD(getRegion, &TextureData::getRegion),
    /// The untrimmed image's frame when the image was trimmed, or null.
    JSB_METHOD_ON(getFrame, &textureFrame),
    /// Sets the untrimmed image's frame; null for an untrimmed image.
    JSB_METHOD(setFrame, &TextureData::setFrame),
    /// The atlas the texture belongs to, or null.
    JSB_METHOD_ON(getParent, &textureParent),
    /// Sets the atlas the texture belongs to.
    JSB_METHOD(setParent, &TextureData::setParent),
    /// A new rectangle for use as a texture frame.
    JSB_STATIC(createRectangle, &TextureData::createRectangle),
};

} // namespace

DRAGONBONES_CLASS(BaseFactory, nullptr, kBaseFactoryRows);
DRAGONBONES_CLASS(BuildArmaturePackage, &kPackageNew, kPackageRows);
DRAGONBONES_CLASS(DragonBonesData, nullptr, kDragonBonesDataRows, kBaseObject);
DRAGONBONES_CLASS(TextureAtlasData, nullptr, kTextureAtlasDataRows, kBaseObject);
DRAGONBONES_CLASS(TextureData, nullptr, kTextureDataRows, kBaseObject);

} // namespace jsb::dragonbones_unit

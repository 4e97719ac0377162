#include "scene/SubModel.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

#include "assets/RenderingSubMesh.h"
#include "base/Log.h"
#include "core/platform/Debug.h"
#include "math/Mat4.h"
#include "renderer/core/PipelineRuntime.h"
#include "renderer/core/SceneSettings.h"
#include "renderer/gfx-device/DescriptorSet.h"
#include "renderer/gfx-device/Device.h"
#include "renderer/gfx-device/Formats.h"
#include "renderer/gfx-device/InputAssembler.h"
#include "renderer/gfx-device/Shader.h"
#include "scene/InstancedBuffer.h"
#include "scene/MacroPatch.h"
#include "scene/Pass.h"
#include "scene/Root.h"

namespace qz::scene {

namespace {

constexpr int32_t kTooManyPasses = 12004;
constexpr const char *kWorldMatrixAttribute = "a_matWorld0";
constexpr const char *kSHAttribute = "a_sh_linear_const_r";

int32_t nextSubModelId = 0;

// Sub-models may be made on a loading thread; the count is read on the main thread.
std::atomic<uint64_t> drawRevision{0};
// One count for all sub-models' instance bytes: a sub-model made where a freed one was never takes up its number.
std::atomic<uint64_t> instanceRevisions{0};

// The cells of instance revisions: chunks that never move once made, so that a cell is read and written without a
// lock; cells given back are taken again first.
class InstanceCells {
public:
    static constexpr uint32_t kChunkCells = 4096;
    static constexpr uint32_t kMaxChunks = 4096;

    // The number of a free cell (from 1), or 0 when every one is taken.
    uint32_t take() {
        const std::lock_guard<std::mutex> lock(_mutex);
        if (!_free.empty()) {
            const uint32_t cell = _free.back();
            _free.pop_back();
            return cell;
        }
        const uint32_t chunk = _next / kChunkCells;
        if (chunk >= kMaxChunks) return 0;
        if (_chunks[chunk].load(std::memory_order_relaxed) == nullptr) {
            _chunks[chunk].store(new std::atomic<uint64_t>[kChunkCells](), std::memory_order_release);
        }
        return ++_next;
    }
    void give(uint32_t cell) {
        const std::lock_guard<std::mutex> lock(_mutex);
        _free.push_back(cell);
    }
    std::atomic<uint64_t> &at(uint32_t cell) {
        const uint32_t index = cell - 1;
        return _chunks[index / kChunkCells].load(std::memory_order_acquire)[index % kChunkCells];
    }

private:
    std::mutex _mutex;
    std::vector<uint32_t> _free;
    uint32_t _next{0};
    std::atomic<std::atomic<uint64_t> *> _chunks[kMaxChunks]{};
};

// Made on first use and never destroyed: sub-models destroyed at exit still give their cells back.
InstanceCells &instanceCells() {
    static auto *cells = new InstanceCells();
    return *cells;
}

void sortByName(std::vector<IMacroPatch> &patches) {
    std::stable_sort(patches.begin(), patches.end(),
                     [](const IMacroPatch &a, const IMacroPatch &b) { return a.name < b.name; });
}

using PatchList = std::vector<IMacroPatch>;

// The shared copy of a sorted patch list: a live list equal to it, or a new one kept for the next sub-models. A
// model's patches are a few flags, so a scene holds a handful of distinct lists; past kMaxSharedLists the list is
// simply not shared.
std::shared_ptr<const PatchList> sharedPatches(PatchList &&sorted) {
    if (sorted.empty()) return nullptr;
    constexpr size_t kMaxSharedLists = 64;
    static std::mutex mutex;
    static std::vector<std::weak_ptr<const PatchList>> lists;
    const std::lock_guard<std::mutex> lock(mutex);
    for (auto it = lists.begin(); it != lists.end();) {
        std::shared_ptr<const PatchList> live = it->lock();
        if (!live) {
            it = lists.erase(it);
            continue;
        }
        if (*live == sorted) return live;
        ++it;
    }
    auto made = std::make_shared<const PatchList>(std::move(sorted));
    if (lists.size() < kMaxSharedLists) lists.emplace_back(made);
    return made;
}

// The shared copy of the pipeline's macros: the one handed out last while it is equal to them and still held, or a
// new one. Every sub-model of a scene sees the same macros at a pipeline state change, so they share one copy.
std::shared_ptr<const MacroRecord> sharedPipelineMacros(const MacroRecord &macros) {
    static std::mutex mutex;
    static std::weak_ptr<const MacroRecord> last;
    const std::lock_guard<std::mutex> lock(mutex);
    std::shared_ptr<const MacroRecord> live = last.lock();
    if (live && *live == macros) return live;
    live = std::make_shared<const MacroRecord>(macros);
    last = live;
    return live;
}

render::PipelineRuntime *activePipeline() {
    Root *root = Root::getInstance();
    return root != nullptr ? root->getPipeline() : nullptr;
}

// A view of `count` elements of T over the block buffer from `offset`.
template <typename T>
TypedArray viewOf(const IntrusivePtr<ArrayBuffer> &buffer, uint32_t offset, uint32_t count) {
    return TypedArray(std::in_place_type<TypedArrayTemp<T>>, buffer, offset, count);
}

// A view of `count` integers of `elementSize` bytes, signed or not as Byte is; none for another size.
template <typename Byte>
std::optional<TypedArray> integerView(const IntrusivePtr<ArrayBuffer> &buffer, uint32_t elementSize, uint32_t offset,
                                      uint32_t count) {
    constexpr bool kSigned = std::is_signed_v<Byte>;
    if (elementSize == 1) return viewOf<Byte>(buffer, offset, count);
    if (elementSize == 2) return viewOf<std::conditional_t<kSigned, int16_t, uint16_t>>(buffer, offset, count);
    if (elementSize == 4) return viewOf<std::conditional_t<kSigned, int32_t, uint32_t>>(buffer, offset, count);
    return std::nullopt;
}

TypedArray makeAttributeView(const IntrusivePtr<ArrayBuffer> &buffer, gfx::Format format, uint32_t offset) {
    const gfx::FormatInfo &info = gfx::getFormatInfo(format);
    const uint32_t count = info.count;
    const uint32_t elementSize = count != 0 ? info.size / count : 0;
    std::optional<TypedArray> view;
    switch (info.type) {
    case gfx::FormatType::UNORM:
    case gfx::FormatType::UINT:
        view = integerView<uint8_t>(buffer, elementSize, offset, count);
        break;
    case gfx::FormatType::SNORM:
    case gfx::FormatType::INT:
        view = integerView<int8_t>(buffer, elementSize, offset, count);
        break;
    default:
        break;
    }
    return view ? *std::move(view) : viewOf<float>(buffer, offset, count);
}

bool hasFormatKind(gfx::Format format) {
    const auto type = static_cast<uint32_t>(gfx::getFormatInfo(format).type);
    return type >= 1 && type <= 6;
}

} // namespace

uint64_t drawStateRevision() { return drawRevision.load(std::memory_order_relaxed); }
void touchDrawState() { drawRevision.fetch_add(1, std::memory_order_relaxed); }
uint64_t instanceBytesRevision() { return instanceRevisions.load(std::memory_order_relaxed); }

SubModel::SubModel() : _id(nextSubModelId++) { touchInstanceBytes(); }

gfx::Device *SubModel::device() const {
    if (!_deviceFound) return nullptr;
    Root *root = Root::getInstance();
    return root != nullptr ? root->getDevice() : nullptr;
}

void SubModel::touchInstanceBytes() {
    _instanceRevision = instanceRevisions.fetch_add(1, std::memory_order_relaxed) + 1;
    if (_instanceCell != 0) instanceCells().at(_instanceCell).store(_instanceRevision, std::memory_order_relaxed);
}

const std::atomic<uint64_t> *SubModel::takeInstanceCell() {
    if (_instanceCell == 0) {
        _instanceCell = instanceCells().take();
        if (_instanceCell == 0) return nullptr;
        instanceCells().at(_instanceCell).store(_instanceRevision, std::memory_order_relaxed);
    }
    return &instanceCells().at(_instanceCell);
}

SubModel::~SubModel() {
    touchDrawState();
    if (_instanceCell != 0) instanceCells().give(_instanceCell);
}

namespace {
// A list with an empty entry (a script array holding something that is no pass) would be drawn and compiled
// through a null pass: it is refused whole, with an ERROR naming the first empty entry.
bool missingPass(const std::shared_ptr<SubModel::PassList> &passes) {
    if (!passes) return false;
    for (size_t i = 0; i < passes->size(); ++i) {
        if (!(*passes)[i]) {
            QZ_LOGE("SubModel: pass %u of the list is missing; the list is refused", static_cast<unsigned>(i));
            return true;
        }
    }
    return false;
}
} // namespace

void SubModel::initialize(RenderingSubMesh *subMesh, const std::shared_ptr<PassList> &passes,
                          const std::vector<IMacroPatch> &patches) {
    if (missingPass(passes)) return;
    touchDrawState();
    Root *root = Root::getInstance();
    gfx::Device *device = root != nullptr ? root->getDevice() : nullptr;
    _deviceFound = device != nullptr;
    Pass *first = passes && !passes->empty() ? (*passes)[0].get() : nullptr;
    if (device == nullptr || first == nullptr || subMesh == nullptr) {
        // Without a device, a first pass (its local layout) or geometry there is nothing to draw with.
        QZ_LOGE("SubModel::initialize needs a device, a sub-mesh and at least one pass");
        return;
    }
    gfx::DescriptorSetLayout *localLayout = first->getLocalSetLayout();
    _inputAssembler = device->createInputAssembler(subMesh->getIaInfo());
    _descriptorSet = device->createDescriptorSet(gfx::DescriptorSetInfo{localLayout});
    _setsUpdatedAt = 0;
    _worldBoundDescriptorSet = nullptr;
    render::PipelineRuntime *runtime = activePipeline();
    if (runtime != nullptr && runtime->isOcclusionQueryEnabled()) initWorldBoundDescriptorSet();
    _subMesh = subMesh;
    PatchList sorted = patches;
    sortByName(sorted);
    _patches = sharedPatches(std::move(sorted));
    _passes = passes;
    refreshShaders();
    _priority = kDefaultPriority;
}

void SubModel::initWorldBoundDescriptorSet() {
    render::PipelineRuntime *runtime = activePipeline();
    gfx::Device *device = this->device();
    if (_worldBoundDescriptorSet || device == nullptr || runtime == nullptr) return;
    render::SceneSettings *data = runtime->getSceneSettings();
    if (Pass *occlusion = data != nullptr ? data->getOcclusionQueryPass() : nullptr) {
        _worldBoundDescriptorSet = device->createDescriptorSet(gfx::DescriptorSetInfo{occlusion->getLocalSetLayout()});
        _setsUpdatedAt = 0;
    }
}

void SubModel::destroy() {
    touchDrawState();
    if (_descriptorSet) _descriptorSet->destroy();
    _descriptorSet = nullptr;
    _setsUpdatedAt = 0;
    if (_inputAssembler) _inputAssembler->destroy();
    _inputAssembler = nullptr;
    if (_worldBoundDescriptorSet) _worldBoundDescriptorSet->destroy();
    _worldBoundDescriptorSet = nullptr;
    _priority = kDefaultPriority;
    _patches = nullptr;
    _pipelinePatches = nullptr;
    _subMesh = nullptr;
    _passes.reset();
    _shaders.clear();
}

void SubModel::update() {
    if (_passes) {
        for (const auto &pass : *_passes) pass->update();
    }
    // The sets are reached only when some set was bound anew since they were last updated: in a still scene each
    // is a cache miss of its own for nothing to do.
    const uint64_t revision = gfx::DescriptorSet::getBindRevision();
    if (revision == _setsUpdatedAt) return;
    if (_descriptorSet) _descriptorSet->update();
    if (_worldBoundDescriptorSet) _worldBoundDescriptorSet->update();
    _setsUpdatedAt = revision;
}

void SubModel::refreshShaders() {
    if (!_passes || _passes->empty()) return;
    touchDrawState();
    _shaders.clear();
    _shaders.resize(_passes->size());
    for (size_t i = 0; i < _passes->size(); ++i) _shaders[i] = (*_passes)[i]->getShaderVariant(getPatches());
}

void SubModel::recompilePasses() {
    if (!_passes) return;
    for (const auto &pass : *_passes) {
        pass->beginChangeStatesSilently();
        pass->tryCompile();
        pass->endChangeStatesSilently();
    }
    refreshShaders();
}

void SubModel::onPipelineStateChanged() {
    render::PipelineRuntime *runtime = activePipeline();
    if (runtime == nullptr) return;
    const MacroRecord &macros = runtime->getMacros();
    static const MacroRecord none;
    const MacroRecord &compiledUnder = _pipelinePatches ? *_pipelinePatches : none;
    // Unordered maps compare as sets of (name, value), which is what two name-sorted lists compare.
    if ((macros.empty() && compiledUnder.empty()) || macros == compiledUnder) return;
    _pipelinePatches = sharedPipelineMacros(macros);
    recompilePasses();
}

void SubModel::onMacroPatchesStateChanged(const std::vector<IMacroPatch> &patches) {
    if (patches.empty() && getPatches().empty()) return;
    PatchList sorted = patches;
    sortByName(sorted);
    if (sorted == getPatches()) return;
    _patches = sharedPatches(std::move(sorted));
    recompilePasses();
}

const std::vector<IMacroPatch> &SubModel::getPatches() const {
    static const PatchList none;
    return _patches ? *_patches : none;
}

void SubModel::onGeometryChanged() {
    if (!_subMesh || !_inputAssembler) return;
    const std::optional<gfx::DrawInfo> &drawInfo = _subMesh->getDrawInfo();
    if (!drawInfo) return;
    _inputAssembler->setDrawInfo(*drawInfo);
}

void SubModel::setPasses(const std::shared_ptr<PassList> &passes) {
    if (missingPass(passes)) return;
    if (!passes || passes->size() > kMaxPasses) {
        debug::printById(debug::KIND_ERROR, debug::makeDetailsHint(debug::KIND_ERROR, kTooManyPasses),
                         std::vector<boost::any>{boost::any(kMaxPasses)});
        return;
    }
    touchDrawState();
    _passes = passes;
    refreshShaders();
    gfx::Device *device = this->device();
    if (_descriptorSet && !passes->empty() && device != nullptr) {
        _descriptorSet->destroy();
        _descriptorSet = device->createDescriptorSet(gfx::DescriptorSetInfo{(*passes)[0]->getLocalSetLayout()});
        _setsUpdatedAt = 0;
    }
}

void SubModel::setSubMesh(RenderingSubMesh *subMesh) {
    if (subMesh == nullptr) {
        QZ_LOGE("SubModel: a sub-model's sub-mesh cannot be set to none");
        return;
    }
    touchDrawState();
    if (_inputAssembler) {
        _inputAssembler->destroy();
        _inputAssembler->initialize(subMesh->getIaInfo());
    }
    _subMesh = subMesh;
}

Pass *SubModel::getPass(uint32_t index) const {
    return _passes && index < _passes->size() ? (*_passes)[index].get() : nullptr;
}

gfx::Shader *SubModel::getShader(uint32_t index) const {
    return index < _shaders.size() ? _shaders[index].get() : nullptr;
}

void SubModel::setInputAssembler(gfx::InputAssembler *ia) {
    touchDrawState();
    _inputAssembler = ia;
}

void SubModel::setReflectionProbeType(uint32_t type) {
    // The type decides which instanced block the sub-model joins.
    if (type == _reflectionProbeType) return;
    _reflectionProbeType = type;
    touchDrawState();
}

void SubModel::setPriority(uint32_t priority) {
    touchDrawState();
    _priority = priority;
}

void SubModel::setShaders(const std::vector<IntrusivePtr<gfx::Shader>> &shaders) {
    touchDrawState();
    _shaders = shaders;
}
void SubModel::setDescriptorSet(gfx::DescriptorSet *set) {
    touchDrawState();
    _descriptorSet = set;
    _setsUpdatedAt = 0;
}
void SubModel::setWorldBoundDescriptorSet(gfx::DescriptorSet *set) {
    _worldBoundDescriptorSet = set;
    _setsUpdatedAt = 0;
}

IInstancedAttributeBlock &SubModel::getInstancedAttributeBlock() {
    touchInstanceBytes();
    if (!_instancedAttributeBlock) _instancedAttributeBlock = std::make_unique<IInstancedAttributeBlock>();
    return *_instancedAttributeBlock;
}

const IInstancedAttributeBlock &SubModel::getInstancedAttributeBlock() const {
    static const IInstancedAttributeBlock none;
    return _instancedAttributeBlock ? *_instancedAttributeBlock : none;
}

void SubModel::setInstancedAttribute(const std::string &name, const TypedArray &value) {
    touchInstanceBytes();
    if (!_instancedAttributeBlock) return;
    IInstancedAttributeBlock &block = *_instancedAttributeBlock;
    for (size_t i = 0; i < block.attributes.size() && i < block.views.size(); ++i) {
        if (block.attributes[i].name != name || !hasFormatKind(block.attributes[i].format)) continue;
        copyIntoTypedArray(block.views[i], 0, value);
    }
}

void SubModel::buildInstancedAttributeBlock(const std::vector<gfx::Attribute> &attributes) {
    _worldMatrixAttributeIndex = -1;
    _shAttributeIndex = -1;
    touchInstanceBytes();
    Pass *first = getPass(0);
    gfx::Device *device = first != nullptr ? first->getDevice() : nullptr;
    if (device == nullptr || !device->hasFeature(gfx::Feature::INSTANCED_ARRAYS)) return;

    uint32_t size = 0;
    bool instanced = false;
    for (const gfx::Attribute &attribute : attributes) {
        if (!attribute.isInstanced) continue;
        instanced = true;
        size += gfx::getFormatInfo(attribute.format).size;
    }
    if (!instanced) {
        _instancedAttributeBlock.reset(); // most sub-models draw one by one: they hold no block
    } else {
        if (!_instancedAttributeBlock) _instancedAttributeBlock = std::make_unique<IInstancedAttributeBlock>();
        IInstancedAttributeBlock &block = *_instancedAttributeBlock;
        block.buffer = Uint8Array(size);
        block.views.clear();
        block.attributes.clear();
        uint32_t offset = 0;
        for (const gfx::Attribute &attribute : attributes) {
            if (!attribute.isInstanced) continue;
            block.attributes.push_back(attribute);
            block.views.push_back(makeAttributeView(block.buffer.bufferRef(), attribute.format, offset));
            offset += gfx::getFormatInfo(attribute.format).size;
        }
    }
    if (first->getBatchingScheme() == 1) first->getInstancedBuffer(0)->destroy();
    _worldMatrixAttributeIndex = static_cast<int16_t>(getInstancedAttributeIndex(kWorldMatrixAttribute));
    _shAttributeIndex = static_cast<int16_t>(getInstancedAttributeIndex(kSHAttribute));
}

bool SubModel::floatViews(int32_t index, const char *what, Float32Array *out[3]) {
    static std::vector<TypedArray> noViews; // stays empty: only its size is read
    std::vector<TypedArray> &views = _instancedAttributeBlock ? _instancedAttributeBlock->views : noViews;
    for (int32_t k = 0; k < 3; ++k) {
        const int64_t at = int64_t{index} + k;
        Float32Array *view = at >= 0 && at < static_cast<int64_t>(views.size())
                                 ? std::get_if<Float32Array>(&views[static_cast<size_t>(at)])
                                 : nullptr;
        if (view == nullptr || view->length() < 4) {
            // A layout whose attribute is not three float4s would be read as floats it does not hold.
            QZ_LOGE("SubModel: instanced attribute %s at %d is not three float4 views; not written", what, index);
            return false;
        }
        out[k] = view;
    }
    return true;
}

void SubModel::writeInstancedWorldMatrix(const Mat4 &m, int32_t index) {
    Float32Array *views[3];
    if (!floatViews(index, kWorldMatrixAttribute, views)) return;
    touchInstanceBytes();
    for (int32_t column = 0; column < 3; ++column) {
        float *out = views[column]->data();
        out[0] = m.m[column * 4 + 0];
        out[1] = m.m[column * 4 + 1];
        out[2] = m.m[column * 4 + 2];
        out[3] = m.m[12 + column];
    }
}

void SubModel::writeInstancedSH(const Float32Array &data, int32_t index) {
    if (static_cast<uint32_t>(index) >= 0xFFFFFFFDU) return;
    if (data.length() < 12) return;
    Float32Array *views[3];
    if (!floatViews(index, kSHAttribute, views)) return;
    touchInstanceBytes();
    for (int32_t k = 0; k < 3; ++k) std::copy_n(data.data() + k * 4, 4, views[k]->data());
}

int32_t SubModel::getInstancedAttributeIndex(const std::string &name) const {
    const auto &attributes = getInstancedAttributeBlock().attributes;
    for (size_t i = 0; i < attributes.size(); ++i) {
        if (attributes[i].name == name) return static_cast<int32_t>(i);
    }
    return -1;
}

} // namespace qz::scene

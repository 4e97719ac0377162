/*
 * Builds a rendering module from the bytes of a serialized layout graph, and the current pipeline
 * on top of it. Factory::init has to succeed before createPipeline, which takes the program
 * library from the current module. Module and pipeline are handed that library through a shared
 * handle, while plain globals point at whichever pair is current. A new pipeline counts as
 * unclaimed until claimPipeline is called for it, and only an unclaimed one can be deleted by
 * releaseUnclaimed. Destroying a module drops its library but keeps the module object.
 */
#include <exception>
#include <memory>
#include <new>
#include <sstream>
#include <unordered_set>
#include <string>
#include <vector>

#include "base/Log.h"
#include "renderer/gfx-device/Device.h"
#include "renderer/pipeline/custom/LayoutGraphArchive.h"
#include "renderer/pipeline/custom/NativePipeline.h"
#include "renderer/pipeline/custom/NativeProgramLibrary.h"
#include "renderer/pipeline/custom/NativeRenderingModule.h"
#include "renderer/pipeline/custom/UnitError.h"

namespace qz::render {

namespace {

constexpr const char *kUnitPath = "renderer/pipeline/custom/NativeFactory";

NativeRenderingModule *g_currentModule = nullptr;
// Does not own the pipeline; pipelineDestroyed resets it so that createPipeline cannot return a
// dead one.
NativePipeline *g_currentPipeline = nullptr;

// Pipelines made by createPipeline that no installer has claimed yet.
std::unordered_set<const void *> &unclaimed() {
    static std::unordered_set<const void *> pipelines;
    return pipelines;
}

// Every module made stays for the life of the process: script objects may still ask it for ids after a destroy.
std::vector<std::unique_ptr<NativeRenderingModule>> &modules() {
    static std::vector<std::unique_ptr<NativeRenderingModule>> made;
    return made;
}

// Clears the globals and the published module and library together, so none is left pointing at
// something given up. It deletes nothing.
void forgetCurrent() {
    g_currentModule = nullptr;
    g_currentPipeline = nullptr;
    setRenderingModule(nullptr);
    setProgramLibrary(nullptr);
}

} // namespace

namespace detail {
void pipelineDestroyed(NativePipeline *pipeline) {
    if (g_currentPipeline == pipeline) g_currentPipeline = nullptr;
    unclaimed().erase(static_cast<Pipeline *>(pipeline));
}
} // namespace detail

// The library was built by placement new in storage from this resource, so it is destroyed by hand
// and returned with the same size and alignment.
void PmrDeleter::operator()(NativeProgramLibrary *library) const {
    if (library == nullptr) return;
    PmrResource *mr = resource;
    library->~NativeProgramLibrary();
    mr->deallocate(library, sizeof(NativeProgramLibrary), alignof(NativeProgramLibrary));
}

NativeRenderingModule::NativeRenderingModule(std::shared_ptr<NativeProgramLibrary> library)
    : programLibrary(library.get()), programLibraryHandle(std::move(library)) {}

uint32_t NativeRenderingModule::getPassID(const std::string &name) const {
    // kNullId as the parent searches from the top of the layout graph. After Factory::destroy the
    // library is null and the id lookups give kNullId.
    return programLibrary ? programLibrary->lookupVertex(kNullId, name) : kNullId;
}

uint32_t NativeRenderingModule::getSubpassID(uint32_t passID, const std::string &name) const {
    return programLibrary ? programLibrary->lookupVertex(passID, name) : kNullId;
}

uint32_t NativeRenderingModule::getPhaseID(uint32_t subpassOrPassID, const std::string &name) const {
    return programLibrary ? programLibrary->lookupVertex(subpassOrPassID, name) : kNullId;
}

// The globals change only at the end, so bytes that cannot be loaded leave the former module
// current. The half-built library is then freed through its deleter.
RenderingModule *Factory::init(gfx::Device *device, const std::vector<uint8_t> &bytes) {
    if (device == nullptr) {
        QZ_UNIT_ERROR("Factory.init needs a device");
        return nullptr;
    }
    PmrResource *mr = defaultResource();
    std::shared_ptr<NativeProgramLibrary> library;
    try {
        void *storage = mr->allocate(sizeof(NativeProgramLibrary), alignof(NativeProgramLibrary));
        library = std::shared_ptr<NativeProgramLibrary>(new (storage) NativeProgramLibrary(mr), PmrDeleter{mr});
        {
            // The length is passed explicitly, so zero bytes inside the data do not cut it short.
            std::istringstream stream(std::string(reinterpret_cast<const char *>(bytes.data()), bytes.size()));
            BinaryInputArchive archive(stream, mr);
            loadLayoutGraph(archive, library->layoutGraph);
        }
        // Follows the loading, since the library is initialized with its layout graph in place.
        library->init(device);
    } catch (const std::exception &e) {
        QZ_UNIT_ERROR("the layout graph cannot be used: %s", e.what());
        return nullptr;
    }
    auto *module = new (std::nothrow) NativeRenderingModule(library);
    if (module == nullptr) {
        forgetCurrent();
        return nullptr;
    }
    modules().emplace_back(module);
    g_currentModule = module;
    setRenderingModule(module);
    setProgramLibrary(module->programLibrary);
    return module;
}

Pipeline *Factory::createPipeline() {
    // A second call returns the same pipeline while it is current and does not mark it unclaimed
    // again.
    if (g_currentPipeline != nullptr) return g_currentPipeline;
    if (g_currentModule == nullptr || g_currentModule->programLibrary == nullptr) {
        QZ_UNIT_ERROR("Factory.createPipeline needs a rendering module: call Factory.init first");
        return nullptr;
    }
    auto *pipeline = new (std::nothrow) NativePipeline(defaultResource(), g_currentModule->programLibraryHandle);
    if (pipeline == nullptr) return nullptr;
    g_currentPipeline = pipeline;
    g_currentModule->programLibrary->setPipeline(pipeline);
    unclaimed().insert(static_cast<Pipeline *>(pipeline));
    return pipeline;
}

void Factory::claimPipeline(const PipelineRuntime *pipeline) {
    // Null or another kind of runtime fails the cast and is ignored.
    if (const auto *native = dynamic_cast<const NativePipeline *>(pipeline)) {
        unclaimed().erase(static_cast<const Pipeline *>(native));
    }
}

// Does nothing for a claimed pipeline, or for one already released, whose address is no longer in
// the set.
void Factory::releaseUnclaimed(Pipeline *pipeline) {
    // Erased before the delete: the pipeline's destructor lets its script objects go, which may come back here.
    if (pipeline == nullptr || unclaimed().erase(pipeline) == 0) return;
    delete pipeline;
}

void Factory::destroy(RenderingModule *renderingModule) {
    auto *module = dynamic_cast<NativeRenderingModule *>(renderingModule);
    if (module == nullptr) return;
    // Null here is what later id lookups on the surviving module test for. Resetting the handle
    // gives up only the module's share, so the library lives on while another holder remains.
    module->programLibrary = nullptr;
    module->programLibraryHandle.reset();
    forgetCurrent();
}

} // namespace qz::render

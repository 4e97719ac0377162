#pragma once

namespace se {
class Object;
}

// The registration callbacks of the script modules, in their binding order; each unit makes its own namespace
// object.
#define QZ_SCRIPT_MODULES(X)                                         \
    X(jsb::registerGlobals)                                          \
    X(register_all_nerova)                                           \
    X(register_all_nerova_manual)                                    \
    X(register_platform_bindings)                                    \
    X(register_all_gfx)                                              \
    X(register_all_gfx_manual)                                       \
    X(register_all_network)                                          \
    X(register_all_network_manual)                                   \
    X(register_all_xmlhttprequest)                                   \
    X(register_all_extension)                                        \
    X(register_all_dop)                                              \
    X(jsb::registerDopForms)                                         \
    X(register_all_assets)                                           \
    X(register_all_assets_manual)                                    \
    X(registerPipelineBindings)                                      \
    X(register_all_pipeline_manual)                                  \
    X(register_all_geometry)                                         \
    X(register_all_geometry_manual)                                  \
    X(register_all_scene)                                            \
    X(register_all_gi)                                               \
    X(register_all_scene_manual)                                     \
    X(register_all_render)                                           \
    X(register_all_2d)                                               \
    X(register_all_audio)                                            \
    X(register_all_audio_manual)                                     \
    X(register_all_editor_support)                                   \
    X(register_all_spine)                                            \
    X(register_all_spine_manual)                                     \
    X(register_all_dragonbones)                                      \
    X(register_all_dragonbones_manual)

namespace jsb {

// What the buffer classes of bindings/dop (a library below the kit) take and give, recorded with their classes
// for the reference of the script API once they are registered.
bool registerDopForms(se::Object *global);

// Queues the 30 module registrations, in their binding order, framed by the two clean-up hooks. Tear-down
// empties the lists, so the application calls it before every boot.
bool registerModules();

} // namespace jsb

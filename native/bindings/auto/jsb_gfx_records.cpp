// The conversions of the device records (the jsb_gfx_records_*.h groups), compiled once for every unit that
// converts them: the sizes, commands and resource descriptions here, the shader, pass and state records in
// jsb_gfx_records_pipeline.cpp.

#include "bindings/auto/jsb_gfx_records_commands.h"
#include "bindings/auto/jsb_gfx_records_resources.h"

#include "renderer/gfx-device/Gfx.h"

// Emits the shared conversion code for the size, command and resource records, one macro use for
// each type. The field lists are not repeated here: they come from the group headers included
// above, so a change to a field list is made there, while a new record type in those groups also
// needs an entry here. DrawInfo, for example, has its seven fields listed in
// jsb_gfx_records_commands.h, gets its conversions here and becomes a script class through
// kRecordClasses. Rect has no entry; the scissor of DynamicStates names PlainRect as its converter
// instead.
JSB_RECORD_ONCE_DEFINE(qz::gfx::Size)
JSB_RECORD_ONCE_DEFINE(qz::gfx::DeviceCaps)
JSB_RECORD_ONCE_DEFINE(qz::gfx::DeviceOptions)
JSB_RECORD_ONCE_DEFINE(qz::gfx::Offset)
JSB_RECORD_ONCE_DEFINE(qz::gfx::Extent)
JSB_RECORD_ONCE_DEFINE(qz::gfx::TextureSubresLayers)
JSB_RECORD_ONCE_DEFINE(qz::gfx::TextureSubresRange)
JSB_RECORD_ONCE_DEFINE(qz::gfx::TextureCopy)
JSB_RECORD_ONCE_DEFINE(qz::gfx::TextureBlit)
JSB_RECORD_ONCE_DEFINE(qz::gfx::BufferTextureCopy)
JSB_RECORD_ONCE_DEFINE(qz::gfx::Viewport)
JSB_RECORD_ONCE_DEFINE(qz::gfx::Color)
JSB_RECORD_ONCE_DEFINE(qz::gfx::MarkerInfo)
JSB_RECORD_ONCE_DEFINE(qz::gfx::BindingMappingInfo)
JSB_RECORD_ONCE_DEFINE(qz::gfx::SwapchainInfo)
JSB_RECORD_ONCE_DEFINE(qz::gfx::DeviceInfo)
JSB_RECORD_ONCE_DEFINE(qz::gfx::BufferInfo)
JSB_RECORD_ONCE_DEFINE(qz::gfx::BufferViewInfo)
JSB_RECORD_ONCE_DEFINE(qz::gfx::DrawInfo)
JSB_RECORD_ONCE_DEFINE(qz::gfx::DispatchInfo)
JSB_RECORD_ONCE_DEFINE(qz::gfx::IndirectBuffer)
JSB_RECORD_ONCE_DEFINE(qz::gfx::TextureInfo)
JSB_RECORD_ONCE_DEFINE(qz::gfx::TextureViewInfo)
JSB_RECORD_ONCE_DEFINE(qz::gfx::SamplerInfo)
JSB_RECORD_ONCE_DEFINE(qz::gfx::ResourceRange)
JSB_RECORD_ONCE_DEFINE(qz::gfx::GeneralBarrierInfo)
JSB_RECORD_ONCE_DEFINE(qz::gfx::TextureBarrierInfo)
JSB_RECORD_ONCE_DEFINE(qz::gfx::BufferBarrierInfo)
JSB_RECORD_ONCE_DEFINE(qz::gfx::CommandBufferInfo)
JSB_RECORD_ONCE_DEFINE(qz::gfx::QueueInfo)
JSB_RECORD_ONCE_DEFINE(qz::gfx::QueryPoolInfo)
JSB_RECORD_ONCE_DEFINE(qz::gfx::FormatInfo)
JSB_RECORD_ONCE_DEFINE(qz::gfx::MemoryStatus)
JSB_RECORD_ONCE_DEFINE(qz::gfx::DynamicStencilStates)
JSB_RECORD_ONCE_DEFINE(qz::gfx::DynamicStates)

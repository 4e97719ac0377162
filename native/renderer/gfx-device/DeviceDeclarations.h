#pragma once

// The device classes the layers above the device name by pointer or reference only: the objects a pipeline's
// stages, queues and records hold or are handed. None of them is read through here.

namespace qz::gfx {
class Buffer;
class BufferBarrier;
class CommandBuffer;
class DescriptorSet;
class DescriptorSetLayout;
class Device;
class DrawRun;
class Framebuffer;
class GeneralBarrier;
class InputAssembler;
class PipelineLayout;
class PipelineState;
class QueryPool;
class RenderPass;
class Sampler;
class Shader;
class Swapchain;
class Texture;
class TextureBarrier;
} // namespace qz::gfx

#pragma once

// The device API declared once. Every class that has to name all object kinds or all recording calls (the device
// and command-buffer interfaces, each backend's overrides, the agents that carry the calls to the render thread,
// the stand-ins of the tests) expands these lists instead of writing them out, so that adding a kind or a call is
// one line here.

// ---- preprocessor helpers ------------------------------------------------------------------------------------------

#define QZ_PP_CAT(a, b) QZ_PP_CAT_(a, b)
#define QZ_PP_CAT_(a, b) a##b
#define QZ_PP_EXPAND(...) __VA_ARGS__
#define QZ_PP_NARGS(...) QZ_PP_NARGS_(__VA_ARGS__ __VA_OPT__(, ) 8, 7, 6, 5, 4, 3, 2, 1, 0)
#define QZ_PP_NARGS_(_1, _2, _3, _4, _5, _6, _7, _8, N, ...) N
// M(context, item) for each item of a list of at most eight.
#define QZ_PP_FOR_EACH(M, c, ...) QZ_PP_CAT(QZ_PP_FOR_EACH_, QZ_PP_NARGS(__VA_ARGS__))(M, c __VA_OPT__(, ) __VA_ARGS__)
#define QZ_PP_FOR_EACH_0(M, c)
#define QZ_PP_FOR_EACH_1(M, c, a) M(c, a)
#define QZ_PP_FOR_EACH_2(M, c, a, ...) M(c, a) QZ_PP_FOR_EACH_1(M, c, __VA_ARGS__)
#define QZ_PP_FOR_EACH_3(M, c, a, ...) M(c, a) QZ_PP_FOR_EACH_2(M, c, __VA_ARGS__)
#define QZ_PP_FOR_EACH_4(M, c, a, ...) M(c, a) QZ_PP_FOR_EACH_3(M, c, __VA_ARGS__)
#define QZ_PP_FOR_EACH_5(M, c, a, ...) M(c, a) QZ_PP_FOR_EACH_4(M, c, __VA_ARGS__)
#define QZ_PP_FOR_EACH_6(M, c, a, ...) M(c, a) QZ_PP_FOR_EACH_5(M, c, __VA_ARGS__)
#define QZ_PP_FOR_EACH_7(M, c, a, ...) M(c, a) QZ_PP_FOR_EACH_6(M, c, __VA_ARGS__)
#define QZ_PP_FOR_EACH_8(M, c, a, ...) M(c, a) QZ_PP_FOR_EACH_7(M, c, __VA_ARGS__)
// The code when the flag is YES, nothing when it is NO.
#define QZ_PP_IF(flag, ...) QZ_PP_CAT(QZ_PP_IF_, flag)(__VA_ARGS__)
#define QZ_PP_IF_YES(...) __VA_ARGS__
#define QZ_PP_IF_NO(...)

// ---- object kinds --------------------------------------------------------------------------------------------------

// The device object kinds in the order of the device's factory slots.
//
// X(Kind, (factory parameters), (factory arguments of the public create operation), factory, Info, agent,
//   (fields of Info that name device objects))
//   factory  PLAIN: each backend's factory makes its own class of the kind (`new GLES3Buffer()`), the device agent
//            wraps the actor's object in `Kind##Agent`; CHOOSES: each device writes the factory itself.
//   Info     what the public create operation passes to the new object's initialize.
//   agent    PLAIN: the agent forwards initialize, destroy and deletion only (PlainAgent); OWN: an agent class of
//            its own, `Kind##Agent`, in ObjectAgents.h or CommandBufferAgent.h.
//   fields   what an agent replaces by the actors before the backend sees the info (single objects or vectors).
#define QZ_GFX_OBJECT_KINDS(X)                                                                                         \
    X(CommandBuffer, (const CommandBufferInfo &info, bool hasAgent), (info, false), CHOOSES, CommandBufferInfo, OWN,  \
      (queue))                                                                                                         \
    X(Queue, (), (), PLAIN, QueueInfo, OWN, ())                                                                        \
    X(QueryPool, (), (), PLAIN, QueryPoolInfo, OWN, ())                                                                \
    X(Swapchain, (), (), PLAIN, SwapchainInfo, OWN, ())                                                                \
    X(Buffer, (), (), PLAIN, BufferInfo, OWN, ())                                                                      \
    X(Texture, (), (), PLAIN, TextureInfo, OWN, ())                                                                    \
    X(Shader, (), (), PLAIN, ShaderInfo, PLAIN, ())                                                                    \
    X(InputAssembler, (), (), PLAIN, InputAssemblerInfo, PLAIN, (vertexBuffers, indexBuffer, indirectBuffer))          \
    X(RenderPass, (), (), PLAIN, RenderPassInfo, PLAIN, ())                                                            \
    X(Framebuffer, (), (), PLAIN, FramebufferInfo, PLAIN,                                                              \
      (renderPass, colorTextures, depthStencilTexture, depthStencilResolveTexture))                                    \
    X(DescriptorSet, (), (), PLAIN, DescriptorSetInfo, OWN, (layout))                                                  \
    X(DescriptorSetLayout, (), (), PLAIN, DescriptorSetLayoutInfo, PLAIN, ())                                          \
    X(PipelineLayout, (), (), PLAIN, PipelineLayoutInfo, PLAIN, (setLayouts))                                          \
    X(PipelineState, (), (), PLAIN, PipelineStateInfo, PLAIN, (shader, pipelineLayout, renderPass))

// Kinds that are also made as views of another object: a second public create operation and initialize.
// X(Kind, ViewInfo, (fields of ViewInfo that name device objects))
#define QZ_GFX_OBJECT_VIEWS(X)                                                                                         \
    X(Buffer, BufferViewInfo, (buffer))                                                                                \
    X(Texture, TextureViewInfo, (texture))

// ---- command-buffer calls ------------------------------------------------------------------------------------------

// The recording calls of a command buffer, in slot order.
//
// X(operation, (parameters), base, carry, (arguments for the actor), message)
//   base     PURE: every backend supplies it; NOOP: the base does nothing and backends may keep that.
//   carry    how the command-buffer agent carries the call. RECORD: the call is recorded into the private queue
//            (immediate: made at once) with the arguments of the next column, which replace agents by their actors
//            (`actorOf`) and copy arrays into queue memory (`inQueue`, `actorsInQueue`); OWN: the agent has a body
//            of its own (staged data, a move-only callable, a call that may post nothing).
//   message  the name of the recording message.
#define QZ_GFX_COMMAND_BUFFER_CALLS(X)                                                                                 \
    X(begin, (RenderPass * renderPass, uint32_t subpass, Framebuffer * frameBuffer), PURE, RECORD,                    \
      (actorOf(renderPass), subpass, actorOf(frameBuffer)), "CommandBufferBegin")                                      \
    X(end, (), PURE, RECORD, (), "CommandBufferEnd")                                                                   \
    X(beginRenderPass,                                                                                                 \
      (RenderPass * renderPass, Framebuffer * fbo, const Rect &renderArea, const Color *colors, float depth,           \
       uint32_t stencil, CommandBuffer *const *secondaryCBs, uint32_t secondaryCBCount),                               \
      PURE, RECORD,                                                                                                    \
      (actorOf(renderPass), actorOf(fbo), renderArea, inQueue(colors, colorCount(renderPass)), depth, stencil,         \
       actorsInQueue(secondaryCBs, secondaryCBCount), secondaryCBCount),                                               \
      "CommandBufferBeginRenderPass")                                                                                  \
    X(endRenderPass, (), PURE, RECORD, (), "CommandBufferEndRenderPass")                                               \
    X(insertMarker, (const MarkerInfo &marker), PURE, RECORD, (marker), "CommandBufferInsertMarker")                   \
    X(beginMarker, (const MarkerInfo &marker), PURE, RECORD, (marker), "CommandBufferBeginMarker")                     \
    X(endMarker, (), PURE, RECORD, (), "CommandBufferEndMarker")                                                       \
    X(bindPipelineState, (PipelineState * pso), PURE, RECORD, (actorOf(pso)), "CommandBufferBindPipelineState")        \
    X(bindDescriptorSet,                                                                                               \
      (uint32_t set, DescriptorSet * descriptorSet, uint32_t dynamicOffsetCount, const uint32_t *dynamicOffsets),      \
      PURE, RECORD, (set, actorOf(descriptorSet), dynamicOffsetCount, inQueue(dynamicOffsets, dynamicOffsetCount)),    \
      "CommandBufferBindDescriptorSet")                                                                                \
    X(bindInputAssembler, (InputAssembler * ia), PURE, RECORD, (actorOf(ia)), "CommandBufferBindInputAssembler")       \
    X(setViewport, (const Viewport &vp), PURE, RECORD, (vp), "CommandBufferSetViewport")                               \
    X(setScissor, (const Rect &rect), PURE, RECORD, (rect), "CommandBufferSetScissor")                                 \
    X(setLineWidth, (float width), PURE, RECORD, (width), "CommandBufferSetLineWidth")                                 \
    X(setDepthBias, (float constant, float clamp, float slope), PURE, RECORD, (constant, clamp, slope),               \
      "CommandBufferSetDepthBias")                                                                                     \
    X(setBlendConstants, (const Color &constants), PURE, RECORD, (constants), "CommandBufferSetBlendConstants")        \
    X(setDepthBound, (float minBounds, float maxBounds), PURE, RECORD, (minBounds, maxBounds),                        \
      "CommandBufferSetDepthBound")                                                                                    \
    X(setStencilWriteMask, (StencilFace face, uint32_t mask), PURE, RECORD, (face, mask),                             \
      "CommandBufferSetStencilWriteMask")                                                                              \
    X(setStencilCompareMask, (StencilFace face, uint32_t ref, uint32_t mask), PURE, RECORD, (face, ref, mask),        \
      "CommandBufferSetStencilCompareMask")                                                                            \
    X(nextSubpass, (), PURE, RECORD, (), "CommandBufferNextSubpass")                                                   \
    X(draw, (const DrawInfo &info), PURE, RECORD, (info), "CommandBufferDraw")                                         \
    X(updateBuffer, (Buffer * buff, const void *data, uint32_t size), PURE, OWN, (), "CommandBufferUpdateBuffer")      \
    X(copyBuffersToTexture,                                                                                            \
      (const uint8_t *const *buffers, Texture *texture, const BufferTextureCopy *regions, uint32_t count), PURE, OWN,  \
      (), "DeviceCopyBuffersToTexture")                                                                                \
    X(blitTexture,                                                                                                     \
      (Texture * srcTexture, Texture * dstTexture, const TextureBlit *regions, uint32_t count, Filter filter), PURE,   \
      RECORD, (actorOf(srcTexture), actorOf(dstTexture), inQueue(regions, count), count, filter),                      \
      "CommandBufferBlitTexture")                                                                                      \
    X(copyTexture, (Texture * srcTexture, Texture * dstTexture, const TextureCopy *regions, uint32_t count), PURE,     \
      RECORD, (actorOf(srcTexture), actorOf(dstTexture), inQueue(regions, count), count), "CommandBufferBlitTexture")  \
    X(resolveTexture, (Texture * srcTexture, Texture * dstTexture, const TextureCopy *regions, uint32_t count), PURE,  \
      RECORD, (actorOf(srcTexture), actorOf(dstTexture), inQueue(regions, count), count), "CommandBufferBlitTexture")  \
    X(execute, (CommandBuffer *const *cmdBuffs, uint32_t count), PURE, OWN, (), "CommandBufferExecute")               \
    X(dispatch, (const DispatchInfo &info), PURE, RECORD, (forActor(info)), "CommandBufferDispatch")                   \
    X(beginQuery, (QueryPool * queryPool, uint32_t id), PURE, RECORD, (actorOf(queryPool), id),                       \
      "CommandBufferBeginQuery")                                                                                       \
    X(endQuery, (QueryPool * queryPool, uint32_t id), PURE, RECORD, (actorOf(queryPool), id), "CommandBufferEndQuery") \
    X(resetQueryPool, (QueryPool * queryPool), PURE, RECORD, (actorOf(queryPool)), "CommandBufferResetQueryPool")      \
    X(completeQueryPool, (QueryPool * queryPool), NOOP, RECORD, (actorOf(queryPool)),                                 \
      "CommandBufferCompleteQueryPool")                                                                                \
    X(customCommand, (CustomCommand && cmd), NOOP, OWN, (), "CommandBufferCompleteQueryPool")                          \
    X(pipelineBarrier,                                                                                                 \
      (const GeneralBarrier *barrier, const BufferBarrier *const *bufferBarriers, const Buffer *const *buffers,        \
       uint32_t bufferBarrierCount, const TextureBarrier *const *textureBarriers, const Texture *const *textures,      \
       uint32_t textureBarrierCount),                                                                                  \
      PURE, RECORD,                                                                                                    \
      (barrier, inQueue(bufferBarriers, bufferBarrierCount), actorsInQueue(buffers, bufferBarrierCount),               \
       bufferBarrierCount, inQueue(textureBarriers, textureBarrierCount), actorsInQueue(textures, textureBarrierCount), \
       textureBarrierCount),                                                                                           \
      "CommandBufferPipelineBarrier")

// ---- what the classes expand -------------------------------------------------------------------------------------

// In a backend command buffer: an override of every call the base leaves pure, and the convenience forms kept
// visible. The backend defines each one.
#define QZ_GFX_COMMAND_BUFFER_OVERRIDE_(operation, params, base, carry, actorArgs, message)                            \
    QZ_PP_IF(QZ_PP_CAT(QZ_GFX_IS_PURE_, base), void operation params override;)
#define QZ_GFX_IS_PURE_PURE YES
#define QZ_GFX_IS_PURE_NOOP NO
#define QZ_GFX_COMMAND_BUFFER_OVERRIDES(Base)                                                                          \
    QZ_GFX_COMMAND_BUFFER_CALLS(QZ_GFX_COMMAND_BUFFER_OVERRIDE_)                                                       \
    QZ_GFX_COMMAND_BUFFER_FORMS(Base)

// In a backend command buffer that overrides only some calls: `QZ_GFX_OVERRIDE_CALLS(draw, setViewport)`.
#define QZ_GFX_OVERRIDE_CALL_(unused, operation) ::qz::gfx::calls::operation operation;
#define QZ_GFX_OVERRIDE_CALLS(...) QZ_PP_FOR_EACH(QZ_GFX_OVERRIDE_CALL_, ~, __VA_ARGS__)

// The convenience forms of the base classes that an override of the same name would hide.
#define QZ_GFX_COMMAND_BUFFER_FORMS(Base)                                                                              \
    using Base::begin;                                                                                                 \
    using Base::beginRenderPass;                                                                                       \
    using Base::bindDescriptorSet;                                                                                     \
    using Base::blitTexture;                                                                                           \
    using Base::draw;                                                                                                  \
    using Base::execute;                                                                                               \
    using Base::pipelineBarrier;

// In a device: the factory overrides, and the public forms of the base that they would hide.
#define QZ_GFX_DEVICE_FACTORY_OVERRIDE_(Kind, params, createArgs, factory, Info, agent, fields)                        \
    Kind *create##Kind params override;                                                                                \
    using Device::create##Kind;
#define QZ_GFX_DEVICE_OVERRIDES()                                                                                      \
    QZ_GFX_OBJECT_KINDS(QZ_GFX_DEVICE_FACTORY_OVERRIDE_)                                                               \
    using Device::acquire;                                                                                             \
    using Device::copyBuffersToTexture;                                                                                \
    using Device::flushCommands;

// The factory of a PLAIN kind in a backend whose class for it is `Prefix##Kind`; a backend's source file expands it
// for every kind through a row macro of its own that names the device and the prefix.
#define QZ_GFX_BACKEND_FACTORY_(Owner, Prefix, Kind, factory)                                                          \
    QZ_PP_IF(QZ_PP_CAT(QZ_GFX_IS_PLAIN_, factory), Kind *Owner::create##Kind() { return new Prefix##Kind(); })
#define QZ_GFX_IS_PLAIN_PLAIN YES
#define QZ_GFX_IS_PLAIN_CHOOSES NO

// A triangle drawn through the device bindings alone: shader, render pass, texture, framebuffer, vertex buffer,
// input assembler, pipeline layout and state, recorded on the device's command buffer, flushed, submitted and
// read back into memory that is saved to a file. With a window (under an X server) the same triangle is drawn into
// a swapchain on the game window and presented every frame; the native tests compute both images themselves.
require('check.js');

var device = gfx.DeviceManager.create();
var fu = jsb.FileUtils.getInstance();
console.log('DEVICE ' + device.renderer);

var SIZE = 64;
var RGBA8 = 35;
var VS = 'in vec2 a_position;\nvoid main() { gl_Position = vec4(a_position, 0.0, 1.0); }';
var FS = 'precision mediump float;\nout vec4 fragColor;\nvoid main() { fragColor = vec4(1.0, 0.0, 0.0, 1.0); }';
// The native tests draw the same corners (clip space) over the same clear colour.
var vertices = new Float32Array([-0.8, -0.7, 0.9, -0.45, -0.3, 0.85]);
var clear = new gfx.Color();
clear.x = 0; clear.y = 0; clear.z = 1; clear.w = 1;

var attributes = [{ name: 'a_position', format: 21 }];
var shader = device.createShader({ name: 'triangle', stages: [{ stage: 1, source: VS }, { stage: 16, source: FS }],
                                   attributes: attributes });
var vb = device.createBuffer({ usage: 0x8 | 0x2, memUsage: 1, size: vertices.byteLength, stride: 8 }, false);
vb.update(vertices);
var ia = device.createInputAssembler({ attributes: attributes, vertexBuffers: [vb] });
ia.vertexCount = 3;
var layout = device.createPipelineLayout({ setLayouts: [] });

function pipelineFor(renderPass) {
    return device.createPipelineState({ shader: shader, pipelineLayout: layout, renderPass: renderPass,
                                        inputState: { attributes: attributes }, rasterizerState: { cullMode: 0 },
                                        // the window's surface may have a depth buffer the pass does not clear
                                        depthStencilState: { depthTest: 0, depthWrite: 0 } });
}

// With a query pool, the draw is counted by an occlusion query (id 7) and named by debug markers.
function record(renderPass, framebuffer, state, width, height, queries) {
    var cmd = device.commandBuffer;
    cmd.begin();
    if (queries) cmd.resetQueryPool(queries);
    cmd.beginRenderPass(renderPass, framebuffer, { x: 0, y: 0, width: width, height: height }, [clear], 1, 0);
    cmd.setViewport({ left: 0, top: 0, width: width, height: height, minDepth: 0, maxDepth: 1 });
    cmd.setScissor({ x: 0, y: 0, width: width, height: height });
    cmd.bindPipelineState(state);
    cmd.bindInputAssembler(ia);
    if (queries) {
        cmd.insertMarker({ name: 'triangle', color: { x: 1, y: 0, z: 0, w: 1 } });
        cmd.beginMarker({ name: 'counted draw', color: { x: 0, y: 1, z: 0, w: 1 } });
        cmd.beginQuery(queries, 7);
    }
    cmd.draw(ia);
    if (queries) {
        cmd.endQuery(queries, 7);
        cmd.endMarker();
    }
    cmd.endRenderPass();
    if (queries) cmd.completeQueryPool(queries);
    cmd.end();
    device.flushCommands([cmd]);
    device.queue.submit([cmd]);
}

// ---- into a texture, read back and saved ---------------------------------------------------------------------------
var rp = device.createRenderPass({ colorAttachments: [{ format: RGBA8 }] });
var target = device.createTexture({ usage: 0x10 | 0x1, format: RGBA8, width: SIZE, height: SIZE }, false);
var fb = device.createFramebuffer({ renderPass: rp, colorTextures: [target] });
var offscreen = pipelineFor(rp);
checkEq('the device has occlusion queries', device.capabilities.supportQuery, true);
var queries = device.createQueryPool({ type: 0, maxQueryObjects: 4, forceWait: true });
record(rp, fb, offscreen, SIZE, SIZE, queries);
device.present();
device.getQueryPoolResults(queries); // asks for the results the draw left
var pixels = new Uint8Array(SIZE * SIZE * 4);
device.copyTextureToBuffers(target, [pixels], [{ texExtent: { width: SIZE, height: SIZE, depth: 1 } }]);
device.getQueryPoolResults(queries); // the read-back waited for the device: the results are in
check('the occlusion query saw the triangle', queries.hasResult(7) && queries.getResult(7) === 1n,
      queries.hasResult(7) && queries.getResult(7));
var saved = fu.getWritablePath() + 'triangle.rgba';
checkEq('the read-back bytes are saved', fu.writeDataToFile(pixels, saved), true);
console.log('SAVED ' + saved);

// ---- onto the game window ------------------------------------------------------------------------------------------
var gameWindow = gameWindowOrFinish();
if (gameWindow) {
    var handle = gameWindow.handle, width = gameWindow.width, height = gameWindow.height;
    var swapchain = device.createSwapchain({ windowHandle: handle, width: width, height: height });
    check('a swapchain on the game window', swapchain instanceof gfx.Swapchain && swapchain.width === width &&
                                            swapchain.height === height);
    checkEq('it keeps the window', typeof swapchain.getWindowHandle() + ' ' + Number(swapchain.getWindowHandle()),
            'number ' + Number(handle));
    var screenPass = device.createRenderPass({ colorAttachments: [{ format: swapchain.colorTexture.format }] });
    var screenFb = device.createFramebuffer({ renderPass: screenPass, colorTextures: [swapchain.colorTexture] });
    var onScreen = pipelineFor(screenPass);
    console.log('WINDOW ' + width + 'x' + height);
    var frames = 0;
    window.gameTick = function () {
        device.acquire([swapchain]);
        record(screenPass, screenFb, onScreen, width, height);
        device.present();
        if (++frames === 3) console.log('STEP presented');
        if (frames === 3000) finish(); // the test has long taken its screenshot and stopped the game
    };
}

// The pipeline-state cache seen from script: "nr".PipelineStateManager gives one pipeline state per combination of
// pass, shader, render pass and input assembler, the same script object for the same four, and refuses other
// argument counts and objects of the wrong class with their lines. The native test reads the marked sections.
require('check.js');

var device = gfx.DeviceManager.create();
var root = new jsb.Root(device);
var builtins = jsb.BuiltinResMgr.getInstance();
if (builtins && !builtins.isInitialized()) builtins.initBuiltinRes();

var effect = new jsb.EffectAsset();
effect._name = 'states-unlit';
effect.shaders = [{ name: 'states-unlit', hash: 5151,
                    attributes: [{ name: 'a_position', format: 32, location: 0 }],
                    glsl3: { vert: 'in vec3 a_position; void main() { gl_Position = vec4(a_position, 1.0); }',
                             frag: 'precision mediump float; out vec4 o; void main() { o = vec4(1.0); }' } }];
effect.techniques = [{ passes: [{ program: 'states-unlit' }] }];
effect.onLoaded();

var material = new jsb.Material();
material.initialize({ effectAsset: effect });
var pass = material.getPasses()[0];
// Without a pipeline the pass compiles no variant: a script that draws by hand brings its own shader.
var VS = 'in vec3 a_position;\nvoid main() { gl_Position = vec4(a_position, 1.0); }';
var FS = 'precision mediump float;\nout vec4 o;\nvoid main() { o = vec4(1.0); }';
var shader = device.createShader({ name: 'by-hand', stages: [{ stage: 1, source: VS }, { stage: 16, source: FS }],
                                   attributes: [{ name: 'a_position', format: 32 }] });
check('the script has a shader', shader instanceof gfx.Shader);

var vb = device.createBuffer({ usage: 0x8 | 0x2, memUsage: 1, size: 36, stride: 12 }, false);
var ia = device.createInputAssembler({ attributes: [{ name: 'a_position', format: 32 }], vertexBuffers: [vb] });
var rp = device.createRenderPass({ colorAttachments: [{ format: 35 }] });
var otherRp = device.createRenderPass({ colorAttachments: [{ format: 35 }], depthStencilAttachment: { format: 55 } });

mark('quiet states');
var manager = nr.PipelineStateManager;
check('the manager is a plain object on nr', typeof manager === 'object' && typeof manager.getOrCreatePipelineState === 'function');
var state = manager.getOrCreatePipelineState(pass, shader, rp, ia);
check('the cache gives a pipeline state', state instanceof gfx.PipelineState);
check('the same four objects give the same script object', manager.getOrCreatePipelineState(pass, shader, rp, ia) === state);
var other = manager.getOrCreatePipelineState(pass, shader, otherRp, ia);
check('another render pass gives another pipeline state', other instanceof gfx.PipelineState && other !== state);
__jsb_gc__();
check('the cached state keeps its script object through a collection',
      manager.getOrCreatePipelineState(pass, shader, rp, ia) instanceof gfx.PipelineState);

mark('three arguments');
checkEq('three arguments give nothing', manager.getOrCreatePipelineState(pass, shader, rp), undefined);
mark('a render pass in place of the shader');
checkEq('an object of another class gives nothing', manager.getOrCreatePipelineState(pass, rp, rp, ia), undefined);
mark('a plain object in place of the pass');
checkEq('a plain object gives nothing', manager.getOrCreatePipelineState({}, shader, rp, ia), undefined);
mark('end');
finish();

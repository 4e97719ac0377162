// Churn: every frame makes and destroys 10,000 objects, a third each of 4 x 4 textures with their device texture,
// materials with their pass and descriptor set, and nodes, for --seconds=N seconds (60 unless given), presenting
// nothing: there is no camera, as in a loading phase. Once a second it prints "CHURN SECOND n" for the native test,
// which reads the process's resident size at each; at the end "CHURN DONE <frames>".
var seconds = 60;
jsb.process.argv.forEach(function (a) {
    var m = /^--seconds=(\d+)$/.exec(a);
    if (m) seconds = parseInt(m[1], 10);
});
var PER_FRAME = 10000;
var device = gfx.DeviceManager.create();
var root = new jsb.Root(device);
root._initialize(null);
var builtins = jsb.BuiltinResMgr.getInstance();
if (builtins && !builtins.isInitialized()) builtins.initBuiltinRes();

var FLOAT4 = 16, SAMPLER2D = 28, FRAGMENT = 0x10;
var effect = new jsb.EffectAsset();
effect._name = 'churn';
effect._uuid = 'u-churn';
var source = { vert: 'void main() { gl_Position = vec4(0.0); }', frag: 'void main() {}' };
effect.shaders = [{
    name: 'churn-lit', hash: 9301, glsl3: source,
    blocks: [{ name: 'Constants', binding: 0, stageFlags: FRAGMENT, members: [{ name: 'tint', type: FLOAT4, count: 1 }] }],
    samplerTextures: [{ name: 'mainTexture', binding: 1, type: SAMPLER2D, count: 1, stageFlags: FRAGMENT }],
}];
effect.techniques = [{ name: 'opaque', passes: [{
    program: 'churn-lit', properties: { tint: { type: FLOAT4 }, mainTexture: { type: SAMPLER2D } },
}] }];
effect.onLoaded();

function churn(i) {
    switch (i % 3) {
        case 0: {
            var texture = new jsb.Texture2D();
            texture.reset({ width: 4, height: 4 });
            texture._destroy();
            break;
        }
        case 1: {
            var material = new jsb.Material();
            material.initialize({ effectAsset: effect });
            material._destroy();
            break;
        }
        default: {
            var node = new jsb.Node('churn');
            node._destroy();
        }
    }
}

// Every kind made once, to check that each really builds its device objects.
var probe = new jsb.Texture2D();
probe.reset({ width: 4, height: 4 });
var probeMaterial = new jsb.Material();
probeMaterial.initialize({ effectAsset: effect });
console.log('CHURN PROBE ' + (probe.getGFXTexture() !== null) + ' ' + probeMaterial.getPasses().length + ' ' +
            (probeMaterial.getPasses()[0].descriptorSet !== null));
probe._destroy();
probeMaterial._destroy();

var start = Date.now(), reported = 0, frames = 0;
jsb.setPreferredFramesPerSecond(60);
console.log('CHURN START');
window.gameTick = function () {
    for (var i = 0; i < PER_FRAME; ++i) churn(i);
    root.frameMove(0.016, ++frames);
    // A full collection after every frame, so that what the collector keeps between its own collections does not
    // decide the resident size: what grows then is what destroyed objects failed to give back. It has to be every
    // frame, not every second: the native objects of collected wrappers go only when their wrappers are collected,
    // so a second of many frames (a machine whose load just dropped) would pile up several frames of them and raise
    // the heap's high-water mark for good.
    __jsb_gc__();
    var elapsed = Math.floor((Date.now() - start) / 1000);
    while (reported < elapsed) console.log('CHURN SECOND ' + ++reported + ' ' + frames);
    if (elapsed >= seconds) {
        console.log('CHURN DONE ' + frames);
        __exit();
    }
};

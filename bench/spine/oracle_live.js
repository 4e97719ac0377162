// The independent runtime's live posing of the same crowd as bench_spine (100 or 1,000 skeletons of
// bench_skeleton.json, each advanced by 1/60 s, applied, world transform and the world vertices of its region
// attachments per frame). Prints one JSON line with the CPU time per frame of each repetition and the script heap
// each skeleton with its state holds once posed (with node's --expose-gc, measured after collections). Run through
// bench/spine_live.py:  node --expose-gc oracle_live.js <oracle folder> [frames] [repetitions] [skeletons]
'use strict';
const fs = require('fs');
const path = require('path');
const oracleDir = process.argv[2] || '/work/oracle/spine';
const need = (name) => require(path.join(oracleDir, 'node_modules', name));
const core = need('@pixi/core');
const base = need('@pixi-spine/base');
const spine = need('@pixi-spine/runtime-3.8');
base.settings.yDown = false;

const frames = Number(process.argv[3] || 600), repetitions = Number(process.argv[4] || 5);
const count = Number(process.argv[5] || 100);
const heapNow = () => {
  if (global.gc) global.gc();
  return process.memoryUsage().heapUsed;
};
const atlas = new base.TextureAtlas(fs.readFileSync(path.join(__dirname, 'bench_skeleton.atlas'), 'utf8'),
  (line, done) => done(new core.BaseTexture(null, { width: 256, height: 256 })));
const data = new spine.SkeletonJson(new spine.AtlasAttachmentLoader(atlas))
  .readSkeletonData(JSON.parse(fs.readFileSync(path.join(__dirname, 'bench_skeleton.json'), 'utf8')));
const stateData = new spine.AnimationStateData(data);
const crowd = [];
const heapBefore = heapNow();
for (let i = 0; i < count; i++) {
  const skeleton = new spine.Skeleton(data);
  for (const slot of skeleton.slots) if (slot.getAttachment()) slot.getAttachment().updateOffset();
  const state = new spine.AnimationState(stateData);
  state.setAnimation(0, 'dance', true);
  state.update(i * 0.013);
  crowd.push({ skeleton, state });
}
const vertices = new Float32Array(8 * 30);
let sum = 0;
function frame() {
  for (const { skeleton, state } of crowd) {
    state.update(1 / 60);
    state.apply(skeleton);
    skeleton.updateWorldTransform();
    const drawOrder = skeleton.drawOrder;
    for (let s = 0; s < drawOrder.length; s++) {
      const slot = drawOrder[s];
      const attachment = slot.getAttachment();
      if (!(attachment instanceof spine.RegionAttachment)) continue;
      attachment.computeWorldVertices(slot.bone, vertices, s * 8, 2);
    }
    sum += vertices[0];
  }
}
frame(); // the first pose sizes what each skeleton keeps for posing
const heapPerSkeleton = global.gc ? (heapNow() - heapBefore) / count : null;
for (let i = 0; i < 200; i++) frame(); // warm-up for the JIT
const perFrameUs = [];
for (let r = 0; r < repetitions; r++) {
  const start = process.cpuUsage();
  for (let i = 0; i < frames; i++) frame();
  const used = process.cpuUsage(start);
  perFrameUs.push((used.user + used.system) / frames);
}
console.log(JSON.stringify({ perFrameUs, heapPerSkeleton, checksum: sum }));

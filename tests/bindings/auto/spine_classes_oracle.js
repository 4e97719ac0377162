// Writes the expected values of SpineClassesTest.cpp from an independent Spine 3.8 runtime run under node, over
// the skeletal runtime's fixtures (tests/editor-support/spine/fixtures). Run by hand, never by CI:
//
//   mkdir -p /tmp/oracle && cd /tmp/oracle && echo '{"private":true}' > package.json
//   npm install --no-audit --no-fund @pixi-spine/runtime-3.8@4.0.6 @pixi-spine/base@4 @pixi/core@7
//   node tests/bindings/auto/spine_classes_oracle.js /tmp/oracle
//
// It prints one JSON object; the test quotes its numbers (to 6 significant digits).
'use strict';
const fs = require('fs');
const path = require('path');

const oracleDir = process.argv[2] || '/tmp/oracle';
const need = (name) => require(path.join(oracleDir, 'node_modules', name));
const core = need('@pixi/core');
const base = need('@pixi-spine/base');
const spine = need('@pixi-spine/runtime-3.8');
base.settings.yDown = false;

const here = path.join(__dirname, '..', '..', 'editor-support', 'spine', 'fixtures');
const round = (v) => (Math.abs(v) < 1e-9 ? 0 : Number(v.toPrecision(6)));

function loadAtlas() {
  const text = fs.readFileSync(path.join(here, 'fixtures.atlas'), 'utf8');
  const texture = new core.BaseTexture(null, { width: 256, height: 256 });
  return new base.TextureAtlas(text, (line, done) => done(texture));
}
function readBinary(name, scale) {
  const reader = new spine.SkeletonBinary(new spine.AtlasAttachmentLoader(loadAtlas()));
  reader.scale = scale;
  return reader.readSkeletonData(new Uint8Array(fs.readFileSync(path.join(here, name + '.skel'))));
}
// a, b, c, d, worldX, worldY as the bone's members name them (this runtime keeps them as a matrix).
function world(bone) {
  const m = bone.matrix;
  return [m.a, m.c, m.b, m.d, m.tx, m.ty].map(round);
}
function worlds(skeleton, names) {
  const out = {};
  for (const n of names) out[n] = world(skeleton.findBone(n));
  return out;
}

const out = {};

// The IK fixture at its setup pose: what the four constraints make of their bones.
{
  const data = readBinary('ik', 1);
  const sk = new spine.Skeleton(data);
  sk.setToSetupPose();
  sk.updateWorldTransform();
  out.ikSetup = worlds(sk, ['lone', 'upper', 'lower', 'u3', 'l3', 'u4', 'l4']);
  // The solves alone, on a fresh skeleton: one bone towards (10, 70), then two bones towards (30, 50).
  const fresh = new spine.Skeleton(data);
  fresh.setToSetupPose();
  fresh.updateWorldTransform();
  spine.IkConstraint.prototype.apply1(fresh.findBone('lone'), 10, 70, false, false, false, 1);
  out.apply1 = { arotation: round(fresh.findBone('lone').arotation), world: world(fresh.findBone('lone')) };
  spine.IkConstraint.prototype.apply2(fresh.findBone('upper'), fresh.findBone('lower'), 30, 50, 1, false, 0, 1);
  out.apply2 = { upper: round(fresh.findBone('upper').arotation), lower: round(fresh.findBone('lower').arotation) };
  out.ikScale2LoneX = round(readBinary('ik', 2).findBone('lone').x);
}

// The constraints fixture: setup pose, then "go" at 0.5 s.
{
  const data = readBinary('constraints', 1);
  out.constraintCounts = [data.bones.length, data.slots.length, data.transformConstraints.length,
    data.pathConstraints.length, data.ikConstraints.length];
  const sk = new spine.Skeleton(data);
  sk.setToSetupPose();
  sk.updateWorldTransform();
  const names = ['aw', 'rw', 'al', 'rl', 'c1', 'c2', 'c3', 'd1', 'd2', 'e1', 'e2'];
  out.constraintsSetup = worlds(sk, names);
  sk.setToSetupPose();
  data.findAnimation('go').apply(sk, 0, 0.5, false, null, 1, base.MixBlend.setup, base.MixDirection.mixIn);
  sk.updateWorldTransform();
  out.constraintsGo = worlds(sk, names);
  out.constraintsGoValues = {
    chainPosition: round(sk.findPathConstraint('chain').position),
    chainSpacing: round(sk.findPathConstraint('chain').spacing),
    absWorldRotateMix: round(sk.findTransformConstraint('absWorld').rotateMix),
  };
}

// The bounds of the basic fixture's one bounding box at the setup pose.
{
  const data = readBinary('basic', 1);
  const sk = new spine.Skeleton(data);
  sk.setToSetupPose();
  sk.updateWorldTransform();
  const bounds = new spine.SkeletonBounds();
  bounds.update(sk, true);
  out.bounds = { minX: round(bounds.minX), minY: round(bounds.minY), maxX: round(bounds.maxX), maxY: round(bounds.maxY),
    width: round(bounds.getWidth()), height: round(bounds.getHeight()), polygon: Array.from(bounds.polygons[0]).map(round) };
}

// The same bounds collected again without the box, after the skeleton moved 1000 along x.
{
  const data = readBinary('basic', 1);
  const sk = new spine.Skeleton(data);
  sk.setToSetupPose();
  sk.updateWorldTransform();
  const bounds = new spine.SkeletonBounds();
  bounds.update(sk, true);
  sk.x = 1000;
  sk.updateWorldTransform();
  bounds.update(sk, false);
  out.boundsWithoutBox = { width: bounds.getWidth(), aabbContainsMoved: bounds.aabbContainsPoint(998, 46),
    containsMoved: bounds.containsPoint(998, 46) !== null, containsOld: bounds.containsPoint(-2, 46) !== null };
}

console.log(JSON.stringify(out, null, 1));

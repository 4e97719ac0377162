// Writes the expected poses of the skeletal-runtime fixtures from an independent runtime of the same format, and
// checks that the binary twins read the same as their JSON sources there. Run by hand, never by CI:
//
//   mkdir -p /work/oracle/spine && cd /work/oracle/spine && echo '{"private":true}' > package.json
//   npm install --no-audit --no-fund @pixi-spine/runtime-3.8@4.0.6 @pixi-spine/base@4 @pixi/core@7
//   node tests/editor-support/spine/oracle.js /work/oracle/spine
//
// For every fixture under fixtures/ it replays the runs below (animation calls, then state update, apply and world
// transform, five samples each) and writes fixtures/<name>.expected.json: the runs themselves (so the C++ test
// replays exactly them) and per sample the bone world transforms, slot colours, attachment names, world vertices,
// draw order, the events delivered since the previous sample and, for clipped slots, the clipped area.
'use strict';
const fs = require('fs');
const path = require('path');

const oracleDir = process.argv[2] || '/work/oracle/spine';
const need = (name) => require(path.join(oracleDir, 'node_modules', name));
const core = need('@pixi/core');
const base = need('@pixi-spine/base');
const spine = need('@pixi-spine/runtime-3.8');
base.settings.yDown = false;

const here = path.join(__dirname, 'fixtures');

// Action lists per sample: each sample first performs its actions, then advances by dt and records.
const RUNS = {
  basic: [
    { name: 'loop', samples: [
      { do: [['setAnimation', 0, 'anim', true]], dt: 0 },
      { dt: 0.2 }, { dt: 0.35 }, { dt: 0.5 }, { dt: 0.85 } ] },
    { name: 'altSkin', samples: [
      { do: [['setSkin', 'alt'], ['setSlotsToSetupPose'], ['setAnimation', 0, 'anim', false]], dt: 0.05 },
      { dt: 0.3 }, { dt: 0.3 }, { dt: 0.3 }, { dt: 0.3 } ] },
  ],
  ik: [
    { name: 'reach', samples: [
      { do: [['setAnimation', 0, 'reach', false]], dt: 0 },
      { dt: 0.25 }, { dt: 0.25 }, { dt: 0.25 }, { dt: 0.3 } ] },
  ],
  constraints: [
    { name: 'go', samples: [
      { do: [['setAnimation', 0, 'go', false]], dt: 0 },
      { dt: 0.3 }, { dt: 0.3 }, { dt: 0.3 }, { dt: 0.2 } ] },
  ],
  mix: [
    { name: 'walkToRun', samples: [
      { do: [['setDefaultMix', 0.1], ['setMix', 'walk', 'run', 0.4], ['setAnimation', 0, 'walk', true]], dt: 0.3 },
      { do: [['setAnimation', 0, 'run', true]], dt: 0.2 },
      { do: [['addAnimation', 1, 'wave', false, 0]], dt: 0.15 },
      { do: [['setAnimation', 0, 'walk', true]], dt: 0.1 },
      { do: [['addEmptyAnimation', 1, 0.2, 0], ['addAnimation', 0, 'run', false, 0.1]], dt: 0.45 } ] },
  ],
  clip: [
    { name: 'turn', samples: [
      { do: [['setAnimation', 0, 'turn', false]], dt: 0 },
      { dt: 0.25 }, { dt: 0.25 }, { dt: 0.25 }, { dt: 0.25 } ] },
  ],
};

const EVENT_TYPES = { start: 0, interrupt: 1, end: 2, complete: 3, dispose: 4, event: 5 };

function loadAtlas() {
  const text = fs.readFileSync(path.join(here, 'fixtures.atlas'), 'utf8');
  const texture = new core.BaseTexture(null, { width: 256, height: 256 });
  return new base.TextureAtlas(text, (line, done) => done(texture));
}

function loadData(name, binary) {
  const loader = new spine.AtlasAttachmentLoader(loadAtlas());
  if (binary) {
    const reader = new spine.SkeletonBinary(loader);
    return reader.readSkeletonData(new Uint8Array(fs.readFileSync(path.join(here, name + '.skel'))));
  }
  const reader = new spine.SkeletonJson(loader);
  return reader.readSkeletonData(JSON.parse(fs.readFileSync(path.join(here, name + '.json'), 'utf8')));
}

const f32 = (v) => Math.fround(v);
const round = (v) => (Math.abs(v) < 1e-9 ? 0 : Number(v.toPrecision(9)));

function worldVertices(slot) {
  const attachment = slot.getAttachment();
  if (!attachment) return null;
  const bone = slot.bone;
  if (attachment instanceof spine.RegionAttachment) {
    attachment.updateOffset();
    const out = new Float32Array(8);
    attachment.computeWorldVertices(bone, out, 0, 2);
    return Array.from(out);
  }
  if (attachment instanceof spine.PointAttachment) {
    const p = attachment.computeWorldPosition(bone, new base.Vector2());
    return [p.x, p.y, attachment.computeWorldRotation(bone)];
  }
  if (attachment instanceof spine.VertexAttachment) {
    const n = attachment.worldVerticesLength;
    const out = new Float32Array(n);
    attachment.computeWorldVertices(slot, 0, n, out, 0, 2);
    return Array.from(out);
  }
  return null;
}

function triangles(slot, vertices) {
  const attachment = slot.getAttachment();
  if (attachment instanceof spine.RegionAttachment) return [0, 1, 2, 2, 3, 0];
  if (attachment instanceof spine.MeshAttachment) return Array.from(attachment.triangles);
  return null;
}

// Area of the part of triangle (a, b, c) inside the convex polygon (counter-clockwise x, y pairs).
function clipConvex(tri, poly) {
  let out = tri.slice();
  for (let i = 0; i < poly.length; i += 2) {
    const ax = poly[i], ay = poly[i + 1], bx = poly[(i + 2) % poly.length], by = poly[(i + 3) % poly.length];
    const inside = (x, y) => (bx - ax) * (y - ay) - (by - ay) * (x - ax) >= 0;
    const input = out;
    out = [];
    for (let j = 0; j < input.length; j += 2) {
      const px = input[j], py = input[j + 1];
      const qx = input[(j + 2) % input.length], qy = input[(j + 3) % input.length];
      const pin = inside(px, py), qin = inside(qx, qy);
      if (pin) out.push(px, py);
      if (pin !== qin) {
        const d1 = (bx - ax) * (py - ay) - (by - ay) * (px - ax);
        const d2 = (bx - ax) * (qy - ay) - (by - ay) * (qx - ax);
        const t = d1 / (d1 - d2);
        out.push(px + (qx - px) * t, py + (qy - py) * t);
      }
    }
    if (out.length === 0) return 0;
  }
  return Math.abs(polygonArea(out));
}

function polygonArea(p) {
  let a = 0;
  for (let i = 0; i < p.length; i += 2) {
    const j = (i + 2) % p.length;
    a += p[i] * p[j + 1] - p[j] * p[i + 1];
  }
  return a / 2;
}

// Ear clipping of a simple polygon into counter-clockwise triangles.
function earClip(poly) {
  let pts = [];
  for (let i = 0; i < poly.length; i += 2) pts.push([poly[i], poly[i + 1]]);
  if (polygonArea(poly) < 0) pts.reverse();
  const tris = [];
  const cross = (o, a, b) => (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0]);
  const inTri = (p, a, b, c) => cross(a, b, p) >= 0 && cross(b, c, p) >= 0 && cross(c, a, p) >= 0;
  let guard = 0;
  while (pts.length > 3 && guard++ < 1000) {
    for (let i = 0; i < pts.length; i++) {
      const a = pts[(i + pts.length - 1) % pts.length], b = pts[i], c = pts[(i + 1) % pts.length];
      if (cross(a, b, c) <= 0) continue;
      let ear = true;
      for (const p of pts) {
        if (p === a || p === b || p === c) continue;
        if (inTri(p, a, b, c)) { ear = false; break; }
      }
      if (!ear) continue;
      tris.push([a[0], a[1], b[0], b[1], c[0], c[1]]);
      pts.splice(i, 1);
      break;
    }
  }
  tris.push([pts[0][0], pts[0][1], pts[1][0], pts[1][1], pts[2][0], pts[2][1]]);
  return tris;
}

function clippedArea(vertices, tris, clipPolygon) {
  const parts = earClip(clipPolygon);
  let area = 0;
  for (let t = 0; t < tris.length; t += 3) {
    let tri = [];
    for (const k of [tris[t], tris[t + 1], tris[t + 2]]) tri.push(vertices[k * 2], vertices[k * 2 + 1]);
    if (polygonArea(tri) < 0) tri = [tri[0], tri[1], tri[4], tri[5], tri[2], tri[3]];
    for (const part of parts) area += clipConvex(tri, part);
  }
  return area;
}

function sample(skeleton, events) {
  const bones = skeleton.bones.map((b) => {
    const m = b.matrix;
    return [m.a, m.c, m.b, m.d, m.tx, m.ty].map(round);
  });
  const slots = [];
  let clip = null; // { polygon, endSlot }
  const clipped = {};
  for (const slot of skeleton.drawOrder) {
    const index = skeleton.slots.indexOf(slot);
    const attachment = slot.getAttachment();
    if (!slot.bone.active) { if (clip && clip.endSlot === slot.data) clip = null; continue; }
    if (attachment instanceof spine.ClippingAttachment) {
      if (!clip) clip = { polygon: worldVertices(slot), endSlot: attachment.endSlot };
    } else if (clip && (attachment instanceof spine.RegionAttachment || attachment instanceof spine.MeshAttachment)) {
      const v = worldVertices(slot);
      clipped[index] = round(clippedArea(v, triangles(slot, v), clip.polygon));
    }
    if (clip && clip.endSlot === slot.data) clip = null;
  }
  skeleton.slots.forEach((slot, index) => {
    const c = slot.color, d = slot.darkColor;
    const verts = worldVertices(slot);
    const entry = {
      color: [c.r, c.g, c.b, c.a].map(round),
      dark: d ? [d.r, d.g, d.b].map(round) : null,
      attachment: slot.getAttachment() ? slot.getAttachment().name : null,
      vertices: verts ? verts.map(round) : null,
    };
    if (index in clipped) entry.clippedArea = clipped[index];
    slots.push(entry);
  });
  return {
    bones, slots,
    drawOrder: skeleton.drawOrder.map((s) => skeleton.slots.indexOf(s)),
    events: events.splice(0, events.length),
  };
}

function perform(state, skeleton, action) {
  const [op, ...a] = action;
  switch (op) {
    case 'setAnimation': state.setAnimation(a[0], a[1], a[2]); break;
    case 'addAnimation': state.addAnimation(a[0], a[1], a[2], a[3]); break;
    case 'setEmptyAnimation': state.setEmptyAnimation(a[0], a[1]); break;
    case 'addEmptyAnimation': state.addEmptyAnimation(a[0], a[1], a[2]); break;
    case 'setMix': state.data.setMix(a[0], a[1], a[2]); break;
    case 'setDefaultMix': state.data.defaultMix = a[0]; break;
    case 'setSkin': skeleton.setSkinByName(a[0]); break;
    case 'setSlotsToSetupPose': skeleton.setSlotsToSetupPose(); break;
    default: throw new Error('unknown action ' + op);
  }
}

function play(data, run) {
  const skeleton = new spine.Skeleton(data);
  skeleton.setToSetupPose();
  skeleton.updateWorldTransform();
  const state = new spine.AnimationState(new spine.AnimationStateData(data));
  const events = [];
  const record = (type) => (entry, event) => {
    const e = [EVENT_TYPES[type], entry.trackIndex, entry.animation.name];
    if (event) e.push(event.data.name, event.intValue, round(event.floatValue), event.stringValue, round(event.time),
      round(event.volume ?? 1), round(event.balance ?? 0));
    events.push(e);
  };
  const listener = {};
  for (const type of Object.keys(EVENT_TYPES)) listener[type] = record(type);
  state.addListener(listener);
  const samples = [];
  for (const s of run.samples) {
    for (const action of s.do || []) perform(state, skeleton, action);
    state.update(s.dt);
    state.apply(skeleton);
    skeleton.updateWorldTransform();
    samples.push(sample(skeleton, events));
  }
  return samples;
}

function compare(a, b, where) {
  if (typeof a === 'number' && typeof b === 'number') {
    if (Math.abs(a - b) > 1e-4 * Math.max(1, Math.abs(a), Math.abs(b))) throw new Error(`${where}: ${a} != ${b}`);
    return;
  }
  if (Array.isArray(a) && Array.isArray(b)) {
    if (a.length !== b.length) throw new Error(`${where}: length ${a.length} != ${b.length}`);
    a.forEach((x, i) => compare(x, b[i], `${where}[${i}]`));
    return;
  }
  if (a && b && typeof a === 'object' && typeof b === 'object') {
    for (const k of new Set([...Object.keys(a), ...Object.keys(b)])) compare(a[k], b[k], `${where}.${k}`);
    return;
  }
  if (a !== b) throw new Error(`${where}: ${JSON.stringify(a)} != ${JSON.stringify(b)}`);
}

let failures = 0;
for (const [name, runs] of Object.entries(RUNS)) {
  const data = loadData(name, false);
  const out = { skeleton: name + '.json', atlas: 'fixtures.atlas', runs: [] };
  for (const run of runs) out.runs.push({ name: run.name, samples: run.samples, expected: play(data, run) });
  fs.writeFileSync(path.join(here, name + '.expected.json'), JSON.stringify(out, null, 1) + '\n');
  console.log(`${name}: ${runs.length} run(s) written`);
  if (fs.existsSync(path.join(here, name + '.skel'))) {
    try {
      const twin = loadData(name, true);
      for (const run of runs) compare(play(twin, run), out.runs.find((r) => r.name === run.name).expected, name + '.skel ' + run.name);
      console.log(`${name}.skel: reads the same as ${name}.json`);
    } catch (e) {
      failures++;
      console.log(`${name}.skel: DIFFERS: ${e.message}`);
    }
  } else {
    console.log(`${name}.skel: missing (the C++ tests write it with QZ_SPINE_WRITE_TWINS=1)`);
  }
}
process.exit(failures ? 1 : 0);

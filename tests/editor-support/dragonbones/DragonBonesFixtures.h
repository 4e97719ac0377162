#pragma once

// Hand-written data for the runtime's tests. The same texts seed the readers' fuzz targets.

namespace dbtest {

// A chain of three bones at 10 frames a second. "move" runs 20 frames: the root translates (linear, then along a
// curve), the middle bone rotates (linear; the second tween crosses the half turn), the tip scales with a
// quadratic ease-out of 0.5. "a" holds the middle bone at 60 degrees, "b" at -40 with the root moved 20 along x.
// "move" also deforms both meshes of "skin"; the weighted one is bound to "mid" turned a quarter.
// "loop" lasts 10 frames with a frame event and a sound at frame 5.
inline const char* kChainJson = R"({
  "name": "chain", "version": "5.5", "frameRate": 10,
  "armature": [{
    "name": "chain", "type": "Armature", "frameRate": 10,
    "aabb": {"x": -10, "y": -20, "width": 120, "height": 40},
    "bone": [
      {"name": "root", "transform": {"x": 10}},
      {"name": "mid", "parent": "root", "length": 50, "transform": {"x": 50, "skX": 30, "skY": 30}},
      {"name": "tip", "parent": "mid", "length": 3, "transform": {"x": 40, "scX": 1.5}}
    ],
    "slot": [
      {"name": "body", "parent": "mid", "color": {"aM": 50}},
      {"name": "hand", "parent": "tip", "displayIndex": 1, "blendMode": "add"},
      {"name": "skin", "parent": "root"}
    ],
    "skin": [{
      "slot": [
        {"name": "body", "display": [{"name": "body.png", "pivot": {"x": 0.25, "y": 0.75}}]},
        {"name": "hand", "display": [{"name": "open"}, {"name": "closed"}]},
        {"name": "skin", "display": [{
          "type": "mesh", "name": "cloth",
          "vertices": [0, 0, 20, 0, 0, 20, 20, 20],
          "uvs": [0, 0, 1, 0, 0, 1, 1, 1],
          "triangles": [0, 1, 2, 1, 3, 2]
        }, {
          "type": "mesh", "name": "weighted",
          "vertices": [15, 0, 60, 0, 60, 10],
          "uvs": [0, 0, 1, 0, 1, 1],
          "triangles": [0, 1, 2],
          "weights": [1, 0, 1, 2, 0, 0.25, 1, 0.75, 1, 1, 1],
          "bonePose": [0, 1, 0, 0, 1, 10, 0, 1, 0, 1, -1, 0, 60, 0],
          "slotPose": [1, 0, 0, 1, 0, 0]
        }]}
      ]
    }],
    "animation": [
      {"name": "move", "duration": 20, "playTimes": 1,
       "bone": [
         {"name": "root", "translateFrame": [
           {"duration": 10, "tweenEasing": 0, "x": 0, "y": 0},
           {"duration": 10, "curve": [0.25, 0.1, 0.25, 1], "x": 30, "y": -20},
           {"duration": 0, "x": 0, "y": 10}]},
         {"name": "mid", "rotateFrame": [
           {"duration": 10, "tweenEasing": 0, "rotate": 0},
           {"duration": 10, "tweenEasing": 0, "rotate": 90},
           {"duration": 0, "rotate": -170}]},
         {"name": "tip", "scaleFrame": [
           {"duration": 20, "tweenEasing": 0.5, "x": 1, "y": 1},
           {"duration": 0, "x": 2, "y": 0.5}]}
       ],
       "slot": [
         {"name": "hand", "displayFrame": [{"duration": 10, "value": 0}, {"duration": 10, "value": 1}]},
         {"name": "body", "colorFrame": [
           {"duration": 10, "tweenEasing": 0, "value": {"rM": 100}},
           {"duration": 10, "value": {"rM": 0, "aM": 20}}]}
       ],
       "deform": [{"name": "cloth", "slot": "skin", "frame": [
         {"duration": 10, "tweenEasing": 0},
         {"duration": 10, "offset": 2, "vertices": [4, -2]}]},
         {"name": "weighted", "slot": "skin", "frame": [
         {"duration": 10, "tweenEasing": 0},
         {"duration": 10, "offset": 2, "vertices": [0, 4]}]}]
      },
      {"name": "a", "duration": 10, "bone": [{"name": "mid", "rotateFrame": [{"duration": 10, "rotate": 60}]}]},
      {"name": "b", "duration": 10, "bone": [
        {"name": "mid", "rotateFrame": [{"duration": 10, "rotate": -40}]},
        {"name": "root", "translateFrame": [{"duration": 10, "x": 20}]}]},
      {"name": "loop", "duration": 10, "playTimes": 0,
       "frame": [{"duration": 5}, {"duration": 5, "events": [{"name": "hit", "bone": "tip"}], "sound": "step"}]}
    ],
    "defaultActions": [{"gotoAndPlay": "a"}]
  }]
})";

inline const char* kAtlasJson = R"({
  "name": "chain", "imagePath": "chain.png", "width": 128, "height": 64,
  "SubTexture": [
    {"name": "body.png", "x": 2, "y": 4, "width": 30, "height": 50, "rotated": true},
    {"name": "open", "x": 40, "y": 0, "width": 16, "height": 8, "frameX": -2, "frameY": -1, "frameWidth": 20, "frameHeight": 10},
    {"name": "closed", "x": 60, "y": 0, "width": 16, "height": 8},
    {"name": "cloth", "x": 80, "y": 0, "width": 32, "height": 32}
  ]
})";

}  // namespace dbtest

namespace dbtest {

// An armature whose slot "holder" shows the armature "inner" (which spins its bone a quarter turn a second), and a
// second skin that gives "holder" an image instead.
inline const char* kNestedJson = R"({
  "name": "nested", "frameRate": 10,
  "armature": [
    {"name": "inner", "bone": [{"name": "hub"}], "slot": [{"name": "dot", "parent": "hub"}],
     "skin": [{"slot": [{"name": "dot", "display": [{"name": "dot"}]}]}],
     "animation": [{"name": "spin", "duration": 10, "playTimes": 0,
       "bone": [{"name": "hub", "rotateFrame": [{"duration": 10, "tweenEasing": 0, "rotate": 0}, {"duration": 0, "rotate": 90}]}]}]},
    {"name": "outer", "bone": [{"name": "base", "transform": {"x": 5}}],
     "slot": [{"name": "holder", "parent": "base"}, {"name": "other", "parent": "base"}],
     "skin": [{"name": "", "slot": [
                {"name": "holder", "display": [{"type": "armature", "name": "inner"}]},
                {"name": "other", "display": [{"name": "dot"}]}]},
              {"name": "plain", "slot": [{"name": "holder", "display": [{"name": "dot"}]}]}],
     "animation": [{"name": "idle", "duration": 10}]}
  ]
})";

}  // namespace dbtest

namespace dbtest {

// The earlier 5.x form of timelines (whole transforms per bone frame, display index and colour per slot frame)
// and a draw-order timeline over three slots.
inline const char* kEarlierFormJson = R"({
  "name": "earlier", "frameRate": 10,
  "armature": [{"name": "earlier",
    "bone": [{"name": "root"}, {"name": "arm", "parent": "root", "transform": {"x": 10}}],
    "slot": [{"name": "a", "parent": "root"}, {"name": "b", "parent": "root"}, {"name": "c", "parent": "arm"}],
    "skin": [{"slot": [{"name": "c", "display": [{"name": "x"}, {"name": "y"}]}]}],
    "animation": [{"name": "old", "duration": 10,
      "bone": [{"name": "arm", "frame": [
        {"duration": 10, "tweenEasing": 0, "transform": {"x": 2, "skX": 0, "skY": 0, "scX": 1}},
        {"duration": 0, "transform": {"x": 6, "y": 4, "skX": 90, "skY": 90, "scX": 3}}]}],
      "slot": [{"name": "c", "frame": [
        {"duration": 5, "displayIndex": 0, "tweenEasing": 0, "color": {"aM": 100}},
        {"duration": 5, "displayIndex": 1, "color": {"aM": 0}}]}],
      "zOrder": {"frame": [{"duration": 5}, {"duration": 5, "zOrder": [0, 2]}]}
    }]
  }]
})";

}  // namespace dbtest

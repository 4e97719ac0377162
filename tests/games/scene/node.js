// Nodes seen from script (jsb.Node): construction and identity, the tree and its edits, state and flags, the
// shared block, the events forwarded to script methods, local and world transforms through the members and the
// fast paths over the shared float array, the node visitor, Layers, and lifetime under __jsb_gc__().
var Node = jsb.Node;
function r(v) { return (Math.abs(v) < 5e-6 ? 0 : Math.round(v * 1000) / 1000); }
function list(a) { return Array.prototype.map.call(a, r).join(','); }
function vec(v) { return list(new Float32Array(v.underlyingData())); }

// The class looks its "_ctor" hook up once, on its first object.
var ctorRuns = 0;
Node.prototype._ctor = function () { ++ctorRuns; };

['Layers', 'Node'].forEach(function (name) { checkEq('__isJSB on jsb.' + name, jsb[name] && jsb[name].__isJSB, true); });
checkEq('__isJSB on jsb.Node.UserData', Node.UserData && Node.UserData.__isJSB, true);
check('Node derives from QZObject', new Node() instanceof jsb.QZObject);
check('a UserData made by script has no native object', new Node.UserData().__isJSB === undefined);

// Every event a node forwards is recorded as "<node name>.<method>(<arguments>)".
var events = [];
function argText(a) {
    if (a === null) return 'null';
    if (a instanceof Node) return a.name;
    if (typeof a === 'number') return String(r(a));
    return String(a);
}
['_onActiveNode', '_onChildAdded', '_onChildRemoved', '_onReAttach', '_onRemovePersistRootNode',
 '_onSiblingIndexChanged', '_onSceneUpdated', '_onLocalPositionUpdated', '_onLocalRotationUpdated',
 '_onLocalScaleUpdated', '_onLocalPositionRotationScaleUpdated', '_onTransformChanged', '_onParentChanged',
 '_onMobilityChanged', '_onLayerChanged', '_onSiblingOrderChanged', '_onLightProbeBakingChanged'].forEach(function (m) {
    Node.prototype[m] = function () {
        events.push(this.name + '.' + m + '(' + Array.prototype.map.call(arguments, argText).join(',') + ')');
    };
});
function take() { var e = events.join(' '); events = []; return e; }

// A node with the default listeners and every optional one.
function made(name) {
    var n = new Node(name);
    n.block = n._initAndReturnSharedBuffer();
    n._registerOnParentChanged();
    n._registerOnMobilityChanged();
    n._registerOnLayerChanged();
    n._registerOnSiblingOrderChanged();
    return n;
}

// ---- construction, identity and state ------------------------------------------------------------------------
mark('quiet nodes');
var plain = new Node();
checkEq('Node() is named New Node', plain.name, 'New Node');
checkEq('Node("") is named New Node', new Node('').name, 'New Node');
var idA = new Node('a')._id, idB = new Node('b')._id;
check('ids are Node. and a counter', /^Node\.\d+$/.test(idA), idA);
checkEq('the next node has the next id', Number(idB.split('.')[1]), Number(idA.split('.')[1]) + 1);
checkEq('uuid is _id', plain.uuid, plain._id);
checkEq('a new node reads the layer', plain.getLayer(), 1073741824);
checkEq('Node(5) is named 5', new Node(5).name, '5');
checkEq('isActive', plain.isActive(), true);
checkEq('isStatic', plain.isStatic(), false);
plain.setStatic(true);
checkEq('setStatic', plain.isStatic(), true);
checkEq('_isColorDirty', plain._isColorDirty(), true);
plain._setColorDirty(false);
checkEq('_setColorDirty', plain._isColorDirty(), false);
checkEq('opacities', plain._getLocalOpacity() + ',' + plain._getFinalOpacity(), '1,1');
plain._setFinalOpacity(0.5);
checkEq('_setFinalOpacity', plain._getFinalOpacity(), 0.5);
plain._persistNode = true;
checkEq('_persistNode sets object flag bit 6', plain._persistNode && (plain._objFlags & 64) !== 0, true);
plain.isSkipTransformUpdate = true;
checkEq('isSkipTransformUpdate sets object flag bit 24', (plain._objFlags & 0x1000000) !== 0, true);
plain.isSkipTransformUpdate = false;
plain._persistNode = false;
plain.hasChangedFlags = 5;
checkEq('hasChangedFlags reads back', plain.hasChangedFlags, 5);
var stamped = plain.flagChangedVersion;
Node.resetHasChangedFlags();
checkEq('resetHasChangedFlags clears every node', plain.hasChangedFlags, 0);
checkEq('flagChangedVersion keeps its stamp', plain.flagChangedVersion, stamped);
checkEq('instantiate(null)', Node.instantiate(null, false), null);
checkEq('pauseSystemEvents with one argument', plain.pauseSystemEvents(true), undefined);
checkEq('resumeSystemEvents with one argument', plain.resumeSystemEvents(false), undefined);
checkEq('getScene without a scene', plain.getScene(), null);
Node.clearNodeArray();
checkEq('Layers.makeMaskInclude', jsb.Layers.makeMaskInclude([1, 2, 8]), 11);
checkEq('Layers.makeMaskExclude', jsb.Layers.makeMaskExclude([1, 2, 8]), 4294967284);
checkEq('Layers.makeMaskInclude of none', jsb.Layers.makeMaskInclude([]), 0);
checkEq('Layers.makeMaskExclude of null', jsb.Layers.makeMaskExclude(null), 4294967295);
checkEq('a new Layers has no native object', new jsb.Layers().__isJSB, undefined);

// ---- the shared block ---------------------------------------------------------------------------------------
var blockNode = made('block');
var block = blockNode._initAndReturnSharedBuffer();
take();
checkEq('the shared block is 36 bytes', block.byteLength, 36);
checkEq('the same block every time', blockNode._initAndReturnSharedBuffer(), block);
blockNode.addChild(new Node('extra'));
checkEq('registered three times, the default listeners run three times', take(),
        'block._onChildAdded(extra) block._onChildAdded(extra) block._onChildAdded(extra)');
var u8 = new Uint8Array(block), u32 = new Uint32Array(block, 0, 4), f32 = new Float32Array(block);
checkEq('state bits 1 and 3', u8[16], 10);
checkEq('local opacity at 28', f32[7], 1);
checkEq('dirty bits 15', u32[2], 15);
blockNode.setLayer(8);
checkEq('the layer lands in the block', u32[1], 8);
u32[1] = 16;
checkEq('a layer written by script is the node\'s', blockNode.getLayer(), 16);
blockNode._setFinalOpacity(0.25);
checkEq('the final opacity lands in the block', f32[8], 0.25);

// ---- the tree ---------------------------------------------------------------------------------------------
var root = made('root'), a = made('a'), b = made('b'), c = made('c');
take();
root.addChild(a);
checkEq('addChild events', take(), 'a._onParentChanged(null) root._onChildAdded(a) a._onReAttach()');
root.addChild(b);
take();
checkEq('getParent', a.getParent(), root);
checkEq('getParent twice is one object', b.getParent() === b.getParent(), true);
checkEq('sibling indices', a.getSiblingIndex() + ',' + b.getSiblingIndex(), '0,1');
root.insertChild(c, 0);
checkEq('insertChild at 0', c.getSiblingIndex() + ',' + a.getSiblingIndex() + ',' + b.getSiblingIndex(), '0,1,2');
checkEq('insertChild events', take(),
        'c._onParentChanged(null) root._onChildAdded(c) c._onReAttach() root._onSiblingOrderChanged() ' +
        'c._onSiblingIndexChanged(0)');
c.setSiblingIndex(-1);
checkEq('setSiblingIndex(-1) moves to the end', c.getSiblingIndex(), 2);
take();
checkEq('getChildByName', root.getChildByName('b'), b);
checkEq('getChildByUuid', root.getChildByUuid(b._id), b);
b._id = 'my-id';
checkEq('a new _id is found by uuid', root.getChildByUuid('my-id') === b && b.uuid === 'my-id', true);
checkEq('getChildByName of none', root.getChildByName('zzz'), null);
var leaf = made('leaf');
a.addChild(leaf);
take();
checkEq('getChildByPath', root.getChildByPath('a/leaf'), leaf);
checkEq('getChildByPath skips empty segments', root.getChildByPath('/a//leaf/'), leaf);
checkEq('getChildByPath of the empty path', root.getChildByPath(''), root);
checkEq('getChildByPath of a missing segment', root.getChildByPath('a/none'), null);
checkEq('getPathInHierarchy', leaf.getPathInHierarchy(), 'a/leaf');
checkEq('isChildOf an ancestor', leaf.isChildOf(root), true);
checkEq('isChildOf itself', leaf.isChildOf(leaf), true);
checkEq('isChildOf null', leaf.isChildOf(null), false);
checkEq('isChildOf a sibling', leaf.isChildOf(b), false);
var stranger = made('stranger');
root.removeChild(stranger);
root.removeChild(null);
stranger.removeFromParent();
checkEq('removing a non-child does nothing', take(), '');
leaf.setParent(b, true);
checkEq('reparenting order', take(),
        'leaf._onLocalPositionRotationScaleUpdated(0,0,0,0,0,0,1,1,1,1) leaf._onParentChanged(a) ' +
        'a._onSiblingOrderChanged() a._onChildRemoved(leaf) b._onChildAdded(leaf) leaf._onReAttach()');
leaf.setParent(b, true);
checkEq('setParent to the same parent does nothing', take(), '');
root.setParent(leaf);
checkEq('a node never becomes its own descendant', root.getParent(), null);
leaf.removeFromParent();
checkEq('removeFromParent', leaf.getParent(), null);
take();
stranger.modifyParent(root);
checkEq('modifyParent sets the link only', stranger.getParent() === root && root.getChildByName('stranger') === null, true);
stranger._parentInternal = null;
checkEq('_parentInternal setter', stranger.getParent(), null);
checkEq('_parentInternal getter', a._parentInternal, root);
checkEq('modifyParent emits nothing', take(), '');

// ---- state changes and their events ---------------------------------------------------------------------
a.setLayer(4);
a.setLayer(4);
checkEq('setLayer emits once', take(), 'a._onLayerChanged(4)');
a.mobility = 2;
a.mobility = 2;
checkEq('mobility emits once', take(), 'a._onMobilityChanged()');
a.mobility = 258;
checkEq('mobility keeps the low 8 bits', a.mobility + ' ' + take(), '2 ');
a._mobility = 7;
checkEq('_mobility stores without an event', a._mobility + ' ' + take(), '7 ');
a.setActive(false);
a.setActive(false);
checkEq('setActive under a parent not active in hierarchy emits nothing', take(), '');
new Uint8Array(root.block)[16] |= 1;
take();
a.setActive(true);
checkEq('setActive under an active parent', take(), 'a._onActiveNode(true)');
root._updateSiblingIndex();
leaf._updateSiblingIndex();
checkEq('_updateSiblingIndex emits even without children', take(),
        'root._onSiblingOrderChanged() leaf._onSiblingOrderChanged()');
var probe = new Node('probe');
probe._registerOnLightProbeBakingChanged();
check('the light-probe listener registers', true);
mark('end of quiet nodes');

// ---- the node visitor -------------------------------------------------------------------------------------
mark('quiet walk');
var walked = [], receivers = [];
root.walk(function (n) { walked.push('pre ' + n.name); receivers.push(this); },
          function (n) { walked.push('post ' + n.name); });
checkEq('walk visits depth first, pre before and post after the children', walked.join(','),
        'pre root,pre a,post a,pre b,post b,pre c,post c,post root');
checkEq('the callback runs on the walk receiver', receivers[0] === root && receivers[3] === root, true);
walked = [];
b.walk(function (n) { walked.push(n); });
checkEq('walk with one callback gives the nodes themselves', walked[0], b);
root.walk(null);
root.walk(undefined, null);
check('walk with no callbacks calls nothing', true);
mark('end of quiet walk');
mark('walk with a visitor that throws');
var thrown = 0;
root.walk(function () { ++thrown; throw new Error('visitor threw'); });
checkEq('a visitor that throws does not stop the walk', thrown, 4);
mark('event handler that throws');
var thrower = made('thrower');
thrower._onLayerChanged = function () { throw new Error('handler threw'); };
thrower.setLayer(2);
checkEq('a handler that throws does not stop the native operation', thrower.getLayer(), 2);
mark('walk of a number');
root.walk(5);
mark('walk with three arguments');
root.walk(null, null, null);

// ---- transforms through the fast paths -----------------------------------------------------------------------
mark('quiet transforms');
var tmp = new Float32Array(20);
Node._setTempFloatArray(tmp.buffer);
function slots() { for (var i = 0; i < arguments.length; ++i) tmp[i] = arguments[i]; }
function out(n) { return list(tmp.subarray(0, n)); }
function worldPos(n) { n._getWorldPosition(); return out(3); }
function worldRot(n) { n._getWorldRotation(); return out(4); }
function worldScale(n) { n._getWorldScale(); return out(3); }
function worldMatrix(n) { n._getWorldMatrix(); return out(16); }

var p = made('p'), q = made('q'), g = made('g');
p.addChild(q);
q.addChild(g);
take();
slots(3, 1, 2, 3);
p._setPosition();
checkEq('fast setters do not echo the local change', take(), '');
checkEq('a grandchild follows its grandparent', worldPos(g), '1,2,3');
checkEq('the dirty bits are clear after the read', new Uint32Array(g.block, 8, 1)[0], 0);
take();
slots(2, 5, 6, 99);
p._setPosition();
checkEq('_setPosition with two components keeps z', worldPos(p), '5,6,3');
p.setPositionInternal(7, 8, true);
checkEq('setPositionInternal of three arguments keeps z', worldPos(p), '7,8,3');
p.setPositionInternal(0, 0, 0, false);
checkEq('setPositionInternal not from script announces', take(), 'p._onLocalPositionUpdated(0,0,0)');
p.setPositionInternal(0.0000001, 0, 0, false);
checkEq('a change within the tolerance is no change', take(), '');
slots(0, 0, 0.7071068, 0.7071068);
p._setRotation();
checkEq('world rotation of the child', worldRot(q), '0,0,0.707,0.707');
q.setPositionInternal(1, 0, 0, true);
checkEq('a child rotated by its parent', worldPos(q), '0,1,0');
p._getUp();
checkEq('_getUp of a node turned 90 degrees about z', out(3), '-1,0,0');
p._getRight();
checkEq('_getRight', out(3), '0,1,0');
plain._getForward();
checkEq('_getForward without rotation', out(3), '0,0,-1');
p._getEulerAngles();
checkEq('_getEulerAngles after a rotation', out(3), '0,0,90');
checkEq('angle after a rotation', r(p.angle), 90);
p.angle = 0;
checkEq('the angle setter announces', take(), 'p._onLocalRotationUpdated(0,0,0,1)');
slots(3, 2, 2, 2);
p._setScale();
checkEq('world scale of the grandchild', worldScale(g), '2,2,2');
checkEq('world matrix of the grandchild', worldMatrix(g), '2,0,0,0,0,2,0,0,0,0,2,0,2,0,0,1');
g._getWorldRS();
checkEq('_getWorldRS drops the translation', out(16), '2,0,0,0,0,2,0,0,0,0,2,0,0,0,0,1');
g._getWorldRT();
checkEq('_getWorldRT drops the scale', out(16), '1,0,0,0,0,1,0,0,0,0,1,0,2,0,0,1');
g.setWorldScale(4, 4, 4);
checkEq('setWorldScale under a scaled parent', take(), 'g._onLocalScaleUpdated(2,2,2)');
g.setWorldScale({ x: 2, y: 2, z: 2 });
checkEq('setWorldScale of 2 under a parent of 2 gives local scale 1', worldScale(g) + ' ' + take(),
        '2,2,2 g._onLocalScaleUpdated(1,1,1)');
g.setWorldPosition(new jsb.Vec3(10, 0, 0));
checkEq('setWorldPosition of a vector', worldPos(g) + ' ' + take(), '10,0,0 g._onLocalPositionUpdated(4,0,0)');
g.setWorldPosition(10, 2, 0);
checkEq('setWorldPosition of three numbers', worldPos(g), '10,2,0');
take();
g.setWorldRotation(new jsb.Quat(0, 0, 0.7071068, 0.7071068));
checkEq('setWorldRotation of a quaternion', worldRot(g) + ' ' + take(),
        '0,0,0.707,0.707 g._onLocalRotationUpdated(0,0,0.707,0.707)');
g.setWorldRotation(0, 0, 0, 1);
checkEq('setWorldRotation of four numbers', worldRot(g), '0,0,0,1');
g.setWorldRotationFromEuler(0, 0, 90);
checkEq('setWorldRotationFromEuler', worldRot(g), '0,0,0.707,0.707');
g.setWorldRotationFromEuler(0, 0, 0);
take();
var point = g.inverseTransformPoint(new jsb.Vec3(10, 2, 0));
// The top node's own transform is not undone.
checkEq('inverseTransformPoint', vec(point), '5,1,0');
check('inverseTransformPoint gives a new Vec3 each time',
      g.inverseTransformPoint(new jsb.Vec3(0, 0, 0)) !== g.inverseTransformPoint(new jsb.Vec3(0, 0, 0)));
slots(10, 2, 0);
g._inverseTransformPoint();
checkEq('_inverseTransformPoint', out(3), '5,1,0');
slots(5, 6, 45);
g._set2DTransform();
checkEq('_set2DTransform sets the world position with z 0', worldPos(g), '5,6,0');
take();

var top = made('top');
take();
slots(0, 0, 90);
top._setRotationFromEuler();
checkEq('_setRotationFromEuler announces the rotation', take(), 'top._onLocalRotationUpdated(0,0,0.707,0.707)');
top.setRotationForJS(0, 0, 0, 1);
checkEq('the ForJS setters only store', r(top.angle) + ' ' + take(), '90 ');
top.setPositionForJS(1, 1, 1);
top.setScaleForJS(1, 1, 1);
top.setRotationFromEulerForJS(0, 0, 10);
checkEq('setRotationFromEulerForJS stores the angles', r(top.angle), 10);
top.setEulerAngles({ x: 0, y: 0, z: 30 });
checkEq('setEulerAngles of a vector', r(top.angle) + ' ' + take(), '30 top._onLocalRotationUpdated(0,0,0.259,0.966)');
top.setRotationInternal(0, 0, 0, 1, true);
checkEq('angle follows setRotationInternal', r(top.angle), 0);
top.matrix = new jsb.Mat4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 4, 5, 1);
checkEq('the matrix setter announces all ten numbers', take(),
        'top._onLocalPositionRotationScaleUpdated(3,4,5,0,0,0,1,1,1,1)');
top.translate(new jsb.Vec3(1, 0, 0));
checkEq('translate with one argument moves locally', worldPos(top) + ' ' + take(),
        '4,4,5 top._onLocalPositionUpdated(4,4,5)');
top.lookAt(new jsb.Vec3(4, 4, 10));
checkEq('lookAt with one argument turns the forward axis to the target', (top._getForward(), out(3)), '0,0,1');
top.setForward(new jsb.Vec3(1, 0, 0));
checkEq('setForward', (top._getForward(), out(3)), '1,0,0');
top.updateWorldTransform();
take();

// _rotateForJS: the space slot is read only when the count is not 4, and is rounded only when it truncates to
// something other than 0.
var rp = made('rp'), rc = made('rc');
rp.addChild(rc);
slots(0, 0, 0.7071068, 0.7071068);
rp._setRotation();
function rotated(count, space) {
    rc.setRotationInternal(0, 0, 0, 1, true);
    slots(count, 0.7071068, 0, 0, 0.7071068, space);
    rc._rotateForJS();
    return out(4);
}
var local = rotated(4, 1), world = rotated(5, 1);
check('world and local rotations differ under a rotated parent', local !== world, local + ' / ' + world);
checkEq('count 4 is local whatever the space slot', rotated(4, 1), rotated(5, 0));
checkEq('space 1.4 is world', rotated(5, 1.4), world);
checkEq('space 0.6 is local', rotated(5, 0.6), local);
checkEq('_rotateForJS writes back the local rotation', local, '0.707,0,0,0.707');
take();

// _setRTS and the transform-changed event.
var rts = made('rts');
rts._registerOnTransformChanged();
new Uint32Array(rts.block, 0, 1)[0] = 1;
take();
slots(0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0);
rts._setRTS();
checkEq('_setRTS with no part changes nothing', take(), '');
slots(0, 0, 0, 0, 1, 1, 7, 8, 9, 0, 0, 0, 0);
rts._setRTS();
checkEq('_setRTS with a position only', worldPos(rts) + ' ' + take(), '7,8,9 rts._onTransformChanged(1)');
slots(1, 0, 0, 0, 1, 0, 0, 0, 0, 1, 3, 3, 3);
rts._setRTS();
checkEq('_setRTS of rotation and scale', take(), 'rts._onTransformChanged(6)');
rts.invalidateChildren(7);
checkEq('invalidateChildren marks the node', new Uint32Array(rts.block, 8, 1)[0] & 7, 7);

// A skewed top node: its world matrix carries the skew.
var skewed = made('skewed');
var sb = skewed.block;
Node._incSkewCompCount();
new Uint8Array(sb)[17] = 1;
new Float32Array(sb, 20, 1)[0] = 45;
new Uint32Array(sb, 8, 1)[0] |= 8;
checkEq('a standard skew of 45 degrees', worldMatrix(skewed).split(',')[4], '1');
Node._decSkewCompCount();
mark('end of quiet transforms');

mark('fast paths on a receiver of another class');
var v3 = new jsb.Vec3(1, 2, 3);
slots(3, 9, 9, 9);
Node.prototype._setPosition.call(v3);
Node.prototype._getWorldPosition.call(v3);
checkEq('a fast path on a Vec3 does nothing', out(3) + ' ' + vec(v3), '3,9,9 1,2,3');
Node.prototype._getWorldMatrix.call({});
checkEq('a fast path on a plain object does nothing', out(1), '3');
mark('temp array too short');
Node._setTempFloatArray(new ArrayBuffer(8));
mark('temp array of a number');
Node._setTempFloatArray(5);
mark('temp array without arguments');
Node._setTempFloatArray();
slots(3, 1, 1, 1);
top._setPosition();
checkEq('a refused array leaves the one before', worldPos(top), '1,1,1');

// ---- failures ----------------------------------------------------------------------------------------------
mark('Node with two arguments');
new Node('x', 'y');
mark('Node of a boolean');
new Node(true);
mark('setWorldPosition of an object with only x');
top.setWorldPosition({ x: 2 });
checkEq('only x was read, into a vector of zeros', worldPos(top), '2,0,0');
mark('setWorldPosition of a number');
top.setWorldPosition(5);
mark('translate with three arguments');
top.translate(1, 2, 3);
mark('getLayer with an argument');
top.getLayer(1);
mark('pauseSystemEvents without an argument');
top.pauseSystemEvents();
mark('_id of an object');
top._id = {};
checkEq('the id is kept', /^Node\./.test(top._id), true);
mark('addChild of a Vec3');
top.addChild(new jsb.Vec3());
mark('Layers of a number');
jsb.Layers.makeMaskInclude(5);
mark('shared buffer without native object');
Node.prototype._initAndReturnSharedBuffer.call({});

// ---- members on receivers of other classes -------------------------------------------------------------------
mark('node members on a Vec3');
var fast = ['_setPosition', '_setScale', '_setRotation', '_setRotationFromEuler', '_rotateForJS', '_getEulerAngles',
            '_getForward', '_getUp', '_getRight', '_getWorldPosition', '_getWorldRotation', '_getWorldScale',
            '_getWorldMatrix', '_getWorldRS', '_getWorldRT', '_setRTS', '_inverseTransformPoint', '_set2DTransform'];
var nodeCalls = 0, nodeThrew = 0;
Object.getOwnPropertyNames(Node.prototype).forEach(function (member) {
    if (member === 'constructor' || member[0] === '_' && member.indexOf('_on') === 0) return;
    if (member === '_ctor' || fast.indexOf(member) >= 0) return;
    var d = Object.getOwnPropertyDescriptor(Node.prototype, member);
    var receiver = new jsb.Vec3(1, 2, 3);
    var calls = [];
    if (typeof d.value === 'function') {
        [0, 1, 2, 3, 4, 5].forEach(function (n) {
            calls.push(function () { d.value.apply(receiver, [top, 1, 2, 3, 4].slice(0, n)); });
        });
    }
    if (d.get) calls.push(function () { d.get.call(receiver); });
    if (d.set) calls.push(function () { d.set.call(receiver, 1); });
    calls.forEach(function (call) {
        ++nodeCalls;
        console.log('CALL node ' + member);
        try { call(); } catch (e) { ++nodeThrew; }
    });
});
check('the node members were called on a Vec3', nodeCalls > 200, nodeCalls);
checkEq('and threw nothing', nodeThrew, 0);
mark('end of node members on a Vec3');
checkEq('the node passed as an argument kept its place', worldPos(top), '2,0,0');

// ---- lifetime under __jsb_gc__() ------------------------------------------------------------------------------
mark('quiet node lifetime');
function churn() {
    for (var i = 0; i < 3; ++i) { __jsb_gc__(); var junk = []; for (var j = 0; j < 300; ++j) junk.push(new Node()); }
    __jsb_gc__();
}
(function () {
    var parent = made('parent');
    (function () {
        var kid = made('kid');
        kid.tag = 'first object';
        parent.addChild(kid);
    })();
    churn();
    var before = ctorRuns;
    var again = parent.getChildByName('kid');
    check('a child whose script object was collected lives on in its parent', again instanceof Node);
    checkEq('it comes back as a new script object', again.tag, undefined);
    checkEq('whose _ctor runs', ctorRuns, before + 1);
    checkEq('and that stays its script object', parent.getChildByName('kid'), again);
    take();
    again.setSiblingIndex(0);
    again._updateSiblingIndex();
    checkEq('events reach the new script object', take(), 'kid._onSiblingOrderChanged()');

    var orphan;
    (function () {
        var gone = new Node('gone');
        orphan = new Node('orphan');
        gone.addChild(orphan);
    })();
    churn();
    checkEq('a child does not keep its parent: the link is cleared when the parent goes', orphan.getParent(), null);
    orphan.setParent(parent);
    checkEq('the child moves on', orphan.getParent(), parent);

    var linked = new Node('linked'), dropped = new Node('dropped');
    (function () {
        var shortLived = new Node('short-lived');
        linked.modifyParent(shortLived);
        shortLived.addChild(dropped);
        shortLived._setChildren(null);
        checkEq('_setChildren(null) empties the list and leaves the link', dropped.getParent(), shortLived);
    })();
    churn();
    checkEq('a link set by modifyParent goes with its parent', linked.getParent(), null);
    checkEq('so does one left by _setChildren', dropped.getParent(), null);

    var visited = 0;
    parent.walk(function () { ++visited; __jsb_gc__(); });
    checkEq('a walk survives collections inside its visitor', visited, 3);

    var doomed = made('doomed');
    parent.addChild(doomed);
    take();
    parent.destroyAllChildren();
    jsb.QZObject.deferredDestroy();
    check('destroyed children leave their parent', parent.getChildByName('doomed') === null, take());
    doomed = null;
    churn();
    check('destroyed nodes are collected without trouble', true);
})();
mark('end of node lifetime');
globalThis.nodeDone = true;

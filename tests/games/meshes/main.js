// The mesh classes seen from script: a quad made by the mesh utilities with its rendering sub-mesh, attributes
// and indices read back, the dynamic mesh, the mesh records with their views and copies, and typed arrays shared
// with native code. Bad calls are marked for the native test, which reads their log lines; quiet sections must
// write none.
require('check.js');

function xyz(v) { return Array.prototype.slice.call(new Float32Array(v.underlyingData())); }
function sameList(a, b) {
    if (!a || a.length !== b.length) return false;
    for (var i = 0; i < b.length; ++i) if (Math.abs(a[i] - b[i]) > 1e-6) return false;
    return true;
}

['VertexIdChannel', 'IGeometry', 'IDynamicGeometry', 'IGeometricInfo', 'IFlatBuffer', 'IMeshBufferView',
 'RenderingSubMesh', 'Mesh', 'Skeleton', 'ICreateMeshOptions', 'ICreateDynamicMeshOptions', 'MeshUtils', 'Morph',
 'SubMeshMorph', 'MorphTarget', 'CustomAttribute', 'DynamicCustomAttribute', 'IGeometryOptions']
    .forEach(function (name) { checkEq('__isJSB on ' + name, jsb[name] && jsb[name].__isJSB, true); });
['IVertexBundle', 'IMeshCluster', 'ISubMesh', 'IDynamicInfo', 'IDynamicStruct', 'IStruct', 'ICreateInfo']
    .forEach(function (name) {
        check(name + ' hangs on the Mesh class only', typeof jsb.Mesh[name] === 'function' && jsb[name] === undefined);
    });
check('Mesh derives from Asset', Object.getPrototypeOf(jsb.Mesh.prototype) === jsb.Asset.prototype);

// ---- a quad from geometry arrays ----------------------------------------------------------------------------
mark('quiet quad');
var positions = [-0.5, -0.5, 0, -0.5, 0.5, 0, 0.5, 0.5, 0, 0.5, -0.5, 0];
var uvs = [0, 0, 0, 1, 1, 1, 1, 0];
var indices = [0, 3, 1, 3, 2, 1];
var quad = { positions: positions, uvs: uvs, indices: indices };
var mesh = jsb.MeshUtils.createMesh(quad);
check('createMesh gives a Mesh', mesh instanceof jsb.Mesh);
checkEq('nothing is built before it is asked for', mesh.subMeshCount, 0);
var subMeshes = mesh.renderingSubMeshes;
checkEq('one rendering sub-mesh', subMeshes.length, 1);
checkEq('subMeshCount after building', mesh.subMeshCount, 1);
var sub = subMeshes[0];
check('of class RenderingSubMesh', sub instanceof jsb.RenderingSubMesh);
checkEq('the same sub-mesh object on the next read', mesh.renderingSubMeshes[0], sub);
checkEq('its mesh is the mesh object', sub.mesh, mesh);
checkEq('drawn as a triangle list', sub.primitiveMode, 7);
var attributes = sub.getAttributes();
check('position then texture coordinates',
      attributes.length === 2 && attributes[0].name === 'a_position' && attributes[1].name === 'a_texCoord');
var vertexBuffers = sub.getVertexBuffers();
check('one interleaved vertex buffer of 4 x 20 bytes',
      vertexBuffers.length === 1 && vertexBuffers[0].size === 80 && vertexBuffers[0].stride === 20);
check('an index buffer of six 16-bit indices', sub.getIndexBuffer() !== null && sub.getIndexBuffer().size === 12);
checkEq('no indirect buffer', sub.indirectBuffer(), null);

var position = mesh.readAttribute(0, 'a_position');
check('readAttribute gives the positions as a Float32Array',
      position instanceof Float32Array && sameList(position, positions));
var uv = mesh.readAttribute(0, 'a_texCoord');
check('and the texture coordinates', uv instanceof Float32Array && sameList(uv, uvs));
checkEq('an attribute the mesh does not have reads undefined', mesh.readAttribute(0, 'a_color'), undefined);
checkEq('a primitive the mesh does not have reads undefined', mesh.readAttribute(3, 'a_position'), undefined);
var format = mesh.readAttributeFormat(0, 'a_position');
check('the position format', format !== null && format.name === 'RGB32F' && format.size === 12);
checkEq('no format for a missing attribute', mesh.readAttributeFormat(0, 'a_color'), null);

var index = mesh.readIndices(0);
check('readIndices gives the indices as a Uint16Array', index instanceof Uint16Array && sameList(index, indices));
check('viewing the mesh data itself', index.buffer === mesh.data.buffer);
index[0] = 2;
checkEq('a write through the view reaches the mesh', mesh.readIndices(0)[0], 2);
index[0] = 0;
checkEq('readIndices of a missing primitive', mesh.readIndices(4), undefined);
var wide = new Uint32Array(6);
check('copyIndices converts into the array given', mesh.copyIndices(0, wide) && sameList(wide, indices));
var copied = new ArrayBuffer(48);
check('copyAttribute writes at the stride asked',
      mesh.copyAttribute(0, 'a_position', copied, 12, 0) && sameList(new Float32Array(copied), positions));
var hash = mesh.hash;
check('the hash is computed and kept', hash !== 0 && mesh.hash === hash && mesh._hash === hash);
checkEq('without bounds asked, no corners', mesh.getMinPosition(), null);

var info = sub.getGeometricInfo();
checkEq('the geometric info is kept', sub.getGeometricInfo(), info);
check('its positions', sameList(info.positions, positions));
check('its box', sameList(xyz(info.boundingBox.min), [-0.5, -0.5, 0]) && sameList(xyz(info.boundingBox.max), [0.5, 0.5, 0]));
sub.invalidateGeometricInfo();
checkEq('a view of an invalidated description reads nothing', info.positions, undefined);
check('the next one is computed anew', sub.getGeometricInfo() !== info && sameList(sub.getGeometricInfo().positions, positions));
checkEq('no draw info until one is set', sub.getDrawInfo(), undefined);
sub.setDrawInfo({ indexCount: 6 });
check('the draw info set reads back', sub.getDrawInfo().indexCount === 6 && sub.getDrawInfo().firstIndex === 0);
sub.subMeshIdx = undefined;
checkEq('an absent sub-mesh index', sub.subMeshIdx, undefined);
sub.subMeshIdx = 0;
checkEq('a present one', sub.subMeshIdx, 0);

var bounded = jsb.MeshUtils.createMesh(quad, null, { calculateBounds: true });
check('bounds asked for give the corners',
      sameList(xyz(bounded.getMinPosition()), [-0.5, -0.5, 0]) && sameList(xyz(bounded.getMaxPosition()), [0.5, 0.5, 0]));
var again = jsb.MeshUtils.createMesh({ positions: positions }, mesh);
checkEq('an out mesh comes back as its own object', again, mesh);
checkEq('with the new content built anew', mesh.renderingSubMeshes[0].getAttributes().length, 1);
check('a positions-only mesh has one RGB32F attribute of stride 12',
      mesh.getStruct().vertexBundles[0].view.stride === 12 && mesh.getStruct().vertexBundles[0].attributes.length === 1);
check('undefined for out is no out', jsb.MeshUtils.createMesh(quad, undefined) !== mesh);

var weights = [0.25, 0.5, 0.75, 1];
var custom = jsb.MeshUtils.createMesh({ positions: positions,
                                        customAttributes: [{ attr: { name: 'a_weight', format: 11 }, values: weights }] });
check('a custom attribute from a plain record is a stream of its own',
      sameList(custom.readAttribute(0, 'a_weight'), weights) && custom.readAttributeFormat(0, 'a_weight').name === 'R32F');
var wideMesh = jsb.MeshUtils.createMesh({ positions: [0, 0, 0, 1, 0, 0, 0, 1, 0], indices: [0, 1, 70000] });
check('an index past 65535 keeps 32 bits', wideMesh.readIndices(0) instanceof Uint32Array && wideMesh.readIndices(0)[2] === 70000);

// ---- a mesh from a structure and data given by script ---------------------------------------------------------
var rebuilt = new jsb.Mesh();
rebuilt.reset({ struct: bounded.getStruct(), data: bounded.data });
checkEq('reset from a structure and data builds', rebuilt.renderingSubMeshes.length, 1);
check('and reads the same positions', sameList(rebuilt.readAttribute(0, 'a_position'), positions));
checkEq('the data is the very typed array given', rebuilt.data, bounded.data);
var bytes = new Uint8Array(bounded.data);
var assigned = new jsb.Mesh();
assigned.assign(bounded.getStruct(), bytes);
check('assign takes a structure and a typed array', assigned.renderingSubMeshes.length === 1 && assigned.data === bytes);
var viaAsset = new jsb.Mesh();
viaAsset.setStruct(bounded.getStruct());
viaAsset._nativeAsset = bytes.buffer;
check('_nativeAsset gives the data over the whole buffer',
      viaAsset.data instanceof Uint8Array && viaAsset.data.buffer === bytes.buffer && viaAsset._nativeAsset === bytes.buffer);
check('and builds', viaAsset.renderingSubMeshes.length === 1);
viaAsset.allowDataAccess = false;
checkEq('data dropped once uploaded when access is refused', viaAsset.data, null);
bounded.initialize();
check('merging two alike built meshes', bounded.validateMergingMesh(rebuilt) && bounded.merge(rebuilt));
checkEq('doubles the vertices', bounded.readAttribute(0, 'a_position').length, 24);

// ---- a dynamic mesh ------------------------------------------------------------------------------------------
var dynPositions = new Float32Array(positions);
var dyn = jsb.MeshUtils.createDynamicMesh(0, { positions: dynPositions, indices16: new Uint16Array(indices) }, null,
                                          { maxSubMeshes: 1, maxSubMeshVertices: 8, maxSubMeshIndices: 12 });
var dynInfo = dyn.getStruct().dynamic.info;
check('the options size the dynamic structure',
      dynInfo.maxSubMeshes === 1 && dynInfo.maxSubMeshVertices === 8 && dynInfo.maxSubMeshIndices === 12);
checkEq('one sub-mesh built', dyn.subMeshCount, 1);
check('its first primitive holds the geometry', sameList(dyn.readAttribute(0, 'a_position').subarray(0, 12), positions));
var moved = new Float32Array(positions.map(function (v) { return v * 2; }));
dyn.updateSubMesh(0, { positions: moved, indices16: new Uint16Array([0, 1, 2]) });
check('updateSubMesh replaces the vertices', sameList(dyn.readAttribute(0, 'a_position').subarray(0, 12), moved));
var defaults = jsb.MeshUtils.createDynamicMesh(0, { positions: dynPositions }, null, {});
checkEq('empty options keep 1024 vertices', defaults.getStruct().dynamic.info.maxSubMeshVertices, 1024);

// ---- records --------------------------------------------------------------------------------------------------
mark('quiet records');
var geometry = new jsb.IGeometry();
check('a new geometry', geometry.positions.length === 0 && geometry.normals === undefined && geometry.minPos === undefined);
var normals = new Float32Array([1, 2, 3]);
geometry.normals = normals;
normals[0] = 9;
checkEq('normals of a geometry are copied', geometry.normals[0], 1);
geometry.boundingRadius = '2.5';
checkEq('boundingRadius reads text as a number', geometry.boundingRadius, 2.5);
var dynamic = new jsb.IDynamicGeometry();
dynamic.normals = normals;
checkEq('normals of a dynamic geometry are the typed array itself', dynamic.normals, normals);
dynamic.indices16 = new Uint16Array(3);
dynamic.indices16 = null;
checkEq('null makes an optional view absent', dynamic.indices16, undefined);
var options = new jsb.ICreateDynamicMeshOptions();
options.maxSubMeshes = -1;
checkEq('unsigned fields keep the low 32 bits', options.maxSubMeshes, 4294967295);
var bundle = new jsb.Mesh.IVertexBundle();
bundle._padding = 300;
checkEq('_padding keeps 8 bits', bundle._padding, 44);
bundle._padding = undefined;
checkEq('and undefined makes it absent', bundle._padding, undefined);
var primitive = new jsb.Mesh.ISubMesh();
primitive.primitiveMode = 4294967295;
checkEq('an enumeration reads back signed', primitive.primitiveMode, -1);
checkEq('no index view in a new sub-mesh', primitive.indexView, undefined);
primitive.indexView = { offset: 8 };
check('a plain object engages it over zeros', primitive.indexView.offset === 8 && primitive.indexView.stride === 0);
var createInfo = new jsb.Mesh.ICreateInfo();
checkEq('no data in a new creation record', createInfo.data, null);
var someBytes = new Uint8Array(4);
createInfo.data = someBytes;
checkEq('the data is the typed array assigned', createInfo.data, someBytes);
createInfo.data = null;
checkEq('null empties it', createInfo.data, null);
var structure = new jsb.Mesh.IStruct();
check('a new structure', structure.vertexBundles.length === 0 && structure.primitives.length === 0 &&
      structure.morph === undefined && structure.getMaxPosition() === undefined);
structure.setMaxPosition({ x: 1, y: 2, z: 3 });
check('setMaxPosition from a plain object', sameList(xyz(structure.getMaxPosition()), [1, 2, 3]));
structure.setMaxPosition(null);
checkEq('and null makes it absent', structure.getMaxPosition(), undefined);
var view = mesh.getStruct();
checkEq('getStruct gives the same view again', mesh.getStruct(), view);
var morph = new jsb.Morph();
morph.subMeshMorphs = [null, { attributes: ['a_position'], targets: [] }];
check('an absent sub-mesh morph reads undefined',
      morph.subMeshMorphs[0] === undefined && morph.subMeshMorphs[1].attributes[0] === 'a_position');
var skeleton = new jsb.Skeleton();
skeleton.joints = ['root', 'root/arm'];
checkEq('joints read back', skeleton._joints[1], 'root/arm');
skeleton.hash = 7;
checkEq('an assigned hash reads back', skeleton.hash, 7);
var channel = new jsb.VertexIdChannel();
channel.stream = 2;
checkEq('a vertex-id channel field', channel.stream, 2);
var flat = new jsb.IFlatBuffer();
var flatBytes = new Uint8Array(8);
flat.buffer = flatBytes;
checkEq('a flat buffer holds the typed array itself', flat.buffer, flatBytes);

// ---- bad calls ----------------------------------------------------------------------------------------------
mark('createMesh with four arguments');
jsb.MeshUtils.createMesh(quad, null, null, null);
mark('createMesh of a number');
jsb.MeshUtils.createMesh(3);
mark('createMesh with normals of a plain object');
jsb.MeshUtils.createMesh({ positions: positions, normals: { a: 1 } });
mark('inflateMesh with one argument');
jsb.MeshUtils.inflateMesh({});
mark('decodeMesh of bytes that do not decode');
jsb.MeshUtils.decodeMesh({ vertexBundles: [{ view: { offset: 0, length: 16, count: 2, stride: 8 }, attributes: [] }],
                           primitives: [], encoded: true }, new Uint8Array(16));
mark('a bundle reaching past the data');
var past = new jsb.Mesh();
past.reset({ struct: { vertexBundles: [{ view: { offset: 0, length: 48, count: 4, stride: 12 },
                                         attributes: [{ name: 'a_position', format: 32 }] }],
                       primitives: [{ vertexBundelIndices: [0], primitiveMode: 7 }] },
             data: new Uint8Array(24) });
checkEq('leaves no sub-mesh', past.renderingSubMeshes.length, 0);
mark('a view misaligned for its elements');
var misaligned = new jsb.IDynamicGeometry();
misaligned.positions = new Uint8Array(new ArrayBuffer(16), 1, 12);
checkEq('is left unbound', misaligned.positions, null);
mark('setData of a number');
mesh.setData(5);
mark('readAttribute with one argument');
mesh.readAttribute(0);
mark('merge with four arguments');
mesh.merge(mesh, null, true, 1);
mark('setMinPosition of a number');
structure.setMinPosition(5);
mark('struct of a creation record set to a number');
createInfo.struct = 5;
mark('RenderingSubMesh with two arguments');
try { new jsb.RenderingSubMesh([], []); } catch (e) { /* a failed constructor throws */ }
mark('copyIndices into a short array');
check('copyIndices refuses a short array', !rebuilt.copyIndices(0, new Uint32Array(2)));
mark('updateSubMesh past the views');
dyn.updateSubMesh(0, { positions: new Float32Array(3 * 9) });

mark('end');
finish();

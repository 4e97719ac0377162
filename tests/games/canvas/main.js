// The 2D canvas seen from script: the context's state, its setters and underscore fields, the drawing calls with
// attribute sets, the pixel callback and fonts registered with loadFont. The test copies two font files into
// fonts/ before the run; bad calls are marked for the native test, which reads their log lines.
require('check.js');

var Context = jsb.CanvasRenderingContext2D;
var Interface = jsb.ICanvasRenderingContext2D;

['ICanvasGradient', 'ICanvasRenderingContext2D', 'CanvasGradient', 'CanvasRenderingContext2D'].forEach(function (name) {
    checkEq('__isJSB on ' + name, jsb[name] && jsb[name].__isJSB, true);
});

// The pixels of the next fetchData of `canvas`, as a plain array (null when the callback got null).
function fetchPixels(canvas) {
    var got;
    canvas._setCanvasBufferUpdatedCallback(function (pixels) {
        got = pixels ? Array.prototype.slice.call(pixels) : null;
    });
    canvas.fetchData();
    canvas._setCanvasBufferUpdatedCallback(null);
    return got;
}
function pixelAt(pixels, width, x, y) { var i = (y * width + x) * 4; return pixels.slice(i, i + 4).join(','); }
function litCount(pixels) {
    var n = 0;
    for (var i = 3; i < pixels.length; i += 4) if (pixels[i] !== 0) ++n;
    return n;
}
function samePixels(a, b) {
    if (!a || !b || a.length !== b.length) return false;
    for (var i = 0; i < a.length; ++i) if (a[i] !== b[i]) return false;
    return true;
}

// ---- state: defaults, the interface's setters, the underscore fields ------------------------------------------
var ctx = new Context(300, 150);
check('a context is an instance of the interface', ctx instanceof Interface);
[['_width', 300], ['_height', 150], ['_lineWidth', 1], ['_font', '10px sans-serif'], ['_textAlign', 'start'],
 ['_textBaseline', 'alphabetic'], ['_fillStyle', '#000'], ['_strokeStyle', '#000'], ['_lineJoin', 'miter'],
 ['_lineCap', 'butt'], ['_globalCompositeOperation', 'source-over']].forEach(function (d) {
    checkEq('default ' + d[0], ctx[d[0]], d[1]);
});

var setters = ['width', 'height', 'lineWidth', 'fillStyle', 'font', 'globalCompositeOperation', 'lineCap',
               'strokeStyle', 'lineJoin', 'textAlign', 'textBaseline'];
setters.forEach(function (name) {
    var d = Object.getOwnPropertyDescriptor(Interface.prototype, name);
    check(name + ' has a setter and no getter', d && typeof d.set === 'function' && d.get === undefined);
    checkEq('reading ' + name + ' gives undefined', ctx[name], undefined);
});

// Each [check, setter, value, field, what the field reads after], one after another on the same context.
[['width 400 is stored', 'width', 400, '_width', 400],
 ['width 400.0000001 changes nothing', 'width', 400.0000001, '_width', 400],
 ['a width within the relative tolerance changes nothing', 'width', 400.0001, '_width', 400],
 ['width 401 is stored', 'width', 401, '_width', 401],
 ['height is stored', 'height', 75.5, '_height', 75.5],
 ['lineWidth reaches the state', 'lineWidth', 3, '_lineWidth', 3],
 ['font reaches the state', 'font', 'bold 20px serif', '_font', 'bold 20px serif']].forEach(function (c) {
    ctx[c[1]] = c[2];
    checkEq(c[0], ctx[c[3]], c[4]);
});

// Every field kind written and read back directly.
[['_width', 12.5], ['_height', -3], ['_lineWidth', 0.25], ['_font', '12px Title'], ['_textAlign', 'center'],
 ['_textBaseline', 'top'], ['_fillStyle', 'rgba(1, 2, 3, 0.5)'], ['_strokeStyle', '#fff'], ['_lineJoin', 'round'],
 ['_lineCap', 'square'], ['_globalCompositeOperation', 'copy'], ['_font', 42]].forEach(function (f) {
    ctx[f[0]] = f[1];
    checkEq(f[0] + ' reads back ' + f[1], ctx[f[0]], typeof f[1] === 'number' && f[0] === '_font' ? '42' : f[1]);
});

mark('fillStyle of an object');
var styled = new Context(8, 8);
styled.fillStyle = '#ff0000';
styled.fillStyle = {};
styled.fillRect(0, 0, 8, 8, {});
checkEq('a fill style that fails keeps the one before', pixelAt(fetchPixels(styled), 8, 4, 4), '255,0,0,255');
mark('_fillStyle of an object');
styled._fillStyle = {};
checkEq('_fillStyle of an object empties the field', styled._fillStyle, '');

// ---- the pixel callback --------------------------------------------------------------------------------------
mark('quiet pixels');
var px = new Context(100, 20);
var got = [], receivers = [];
px._setCanvasBufferUpdatedCallback(function (pixels) { got.push(pixels); receivers.push(this); });
px.fillRect(0, 0, 10, 10, { fillStyle: '#ff0000' });
px.fetchData();
checkEq('one fetch, one call', got.length, 1);
check('the pixels are a Uint8Array', got[0] instanceof Uint8Array);
checkEq('of width x height x 4 bytes', got[0].length, 100 * 20 * 4);
var first = Array.prototype.slice.call(got[0]);
checkEq('a filled pixel is red', pixelAt(first, 100, 5, 5), '255,0,0,255');
checkEq('the last filled pixel', pixelAt(first, 100, 9, 9), '255,0,0,255');
checkEq('right of the rectangle is clear', pixelAt(first, 100, 10, 5), '0,0,0,0');
checkEq('below the rectangle is clear', pixelAt(first, 100, 5, 10), '0,0,0,0');
checkEq('the callback runs on the canvas', receivers[0], px);
got[0][0] = 7;
px.fetchData();
checkEq('each call gets its own copy', got[1][0], 255);

px.width = 50;
px.fetchData();
checkEq('a new width makes a new buffer at the next drawing call', got[2].length, 50 * 20 * 4);
px._width = 60;
px.fetchData();
checkEq('an underscore width does not', got[3].length, 50 * 20 * 4);
px.height = 30;
px.fetchData();
checkEq('the next real change takes the underscore width too', got[4].length, 60 * 30 * 4);

px._setCanvasBufferUpdatedCallback(null);
px.fetchData();
checkEq('null clears the callback', got.length, 5);
px._setCanvasBufferUpdatedCallback(function () { got.push('again'); });
px._setCanvasBufferUpdatedCallback(5);
px.fetchData();
checkEq('a value that is no function clears it too', got.length, 5);

var empty = new Context(0, 0);
checkEq('an empty canvas hands over null', fetchPixels(empty), null);

var selfClearing = 0;
px._setCanvasBufferUpdatedCallback(function () {
    ++selfClearing;
    this._setCanvasBufferUpdatedCallback(null);
    __jsb_gc__();
});
px.fetchData();
px.fetchData();
checkEq('a callback that clears itself runs once', selfClearing, 1);
var order = [];
px._setCanvasBufferUpdatedCallback(function () {
    order.push('first');
    this._setCanvasBufferUpdatedCallback(function () { order.push('second'); });
    __jsb_gc__();
});
px.fetchData();
px.fetchData();
checkEq('a callback that replaces itself', order.join(' '), 'first second');

var kept = 0;
(function () { px._setCanvasBufferUpdatedCallback(function () { ++kept; }); })();
__jsb_gc__();
px.fetchData();
checkEq('a function only the canvas holds stays alive', kept, 1);
px._setCanvasBufferUpdatedCallback(null);

// ---- drawing calls with attribute sets -----------------------------------------------------------------------
var a = new Context(40, 20);
a.fillRect(0, 0, 4, 4, { fillStyle: '#00ff00', lineWidth: 2, lineJoin: 'round', shadowBlur: 3 });
checkEq('fillRect applies lineWidth', a._lineWidth, 2);
a.fillRect(4, 0, 4, 4, { fillStyle: undefined });
a.fillRect(8, 0, 4, 4, { fillStyle: 255 });
a.fillRect(12, 0, 4, 4, { fillStyle: '#0000ff', lineWidth: '5' });
var drawn = fetchPixels(a);
checkEq('fillRect in its fill style', pixelAt(drawn, 40, 1, 1), '0,255,0,255');
checkEq('an undefined attribute is skipped', pixelAt(drawn, 40, 5, 1), '0,255,0,255');
checkEq('a text attribute of a number is skipped', pixelAt(drawn, 40, 9, 1), '0,255,0,255');
checkEq('a later style applies', pixelAt(drawn, 40, 13, 1), '0,0,255,255');
checkEq('a number attribute reads a numeric text', a._lineWidth, 5);
a.fillText('x', 0, 15, undefined, { font: '12px sans-serif' });
checkEq('fillText applies the font', a._font, '12px sans-serif');

var measured = a.measureText('Hello', { font: '20px sans-serif' });
checkEq('measureText gives a size', measured.type, 6);
check('measured width', measured.width > 20, measured.width);
check('measured height', measured.height >= 20, measured.height);
checkEq('measureText applies the font', a._font, '20px sans-serif');
check('longer text measures wider', a.measureText('Hello, world', {}).width > measured.width);
mark('end of quiet pixels');

var stroked = new Context(60, 30);
stroked.strokeText('W', 5, 25, undefined, { font: '20px sans-serif', strokeStyle: '#ffffff', lineWidth: 2 });
check('strokeText draws', litCount(fetchPixels(stroked)) > 20);

mark('fillRect without attributes');
var plain = new Context(10, 10);
plain.fillRect(0, 0, 10, 10, 5);
mark('fillRect with four arguments');
plain.fillRect(0, 0, 10, 10);
checkEq('refused fillRects draw nothing', litCount(fetchPixels(plain)), 0);
mark('fillText of a boolean');
plain.fillText(true, 0, 8, undefined, { font: '14px sans-serif' });
checkEq('the attributes apply although the text failed', plain._font, '14px sans-serif');
mark('fillText with four arguments');
plain.fillText('a', 0, 8, 10);
mark('strokeText with three arguments');
plain.strokeText('a', 0, 8);
mark('measureText with one argument');
checkEq('a refused measureText gives nothing', plain.measureText('a'), undefined);
mark('measureText of an object');
plain.measureText({}, {});

// ---- members of the unit: counts, conversions, gradients ----------------------------------------------------
mark('setTransform with five arguments');
ctx.setTransform(1, 0, 0, 1, 0);
mark('fillImageData with an array');
ctx.fillImageData([1, 2, 3, 4], 1, 1, 0, 0);
mark('context with one argument');
var half = new Context(5);
mark('members of a context without native object');
half.rect(0, 0, 1, 1);
half.width = 3;
half.fetchData();
checkEq('its fields read nothing', half._width, undefined);
mark('hand-written member of a context without native object');
half.fillRect(0, 0, 1, 1, {});
mark('addColorStop of an object');
var gradient = new jsb.CanvasGradient('arguments', 'are', 'ignored');
gradient.addColorStop(0, {});

mark('quiet members');
checkEq('createLinearGradient gives null', ctx.createLinearGradient(0, 0, 10, 10), null);
check('a gradient is an instance of the interface', gradient instanceof jsb.ICanvasGradient);
checkEq('addColorStop', gradient.addColorStop(0.5, '#fff'), undefined);
ctx.fillImageData(new Uint8Array(4), 1, 1, 0, 0);
ctx.fillImageData(new ArrayBuffer(4), 1, 1, 0, 0);
[['rect', [0, 0, 1, 1]], ['clearRect', [0, 0, 1, 1]], ['save', []], ['beginPath', []], ['moveTo', [1, 1]],
 ['lineTo', [5, 5]], ['closePath', []], ['stroke', []], ['fill', []], ['restore', []], ['setShadowBlur', [1]],
 ['setShadowColor', ['#123']], ['setShadowOffsetX', [1]], ['setShadowOffsetY', [1]], ['translate', [1, 1]],
 ['scale', [2, 2]], ['rotate', [1]], ['transform', [1, 0, 0, 1, 0, 0]], ['setTransform', [1, 0, 0, 1, 0, 0]],
 ['fetchData', []]].forEach(function (m) {
    checkEq(m[0] + ' gives nothing', ctx[m[0]].apply(ctx, m[1]), undefined);
});
mark('end of quiet members');

// ---- the unit's canvas members on receivers of other classes ------------------------------------------------
// (The hand-written members on the interface's prototype are the hand-members game's.)
var handWritten = ['_setCanvasBufferUpdatedCallback', 'fillRect', 'fillText', 'strokeText', 'measureText'];
function membersOf(proto) {
    return Object.getOwnPropertyNames(proto).filter(function (n) {
        return n !== 'constructor' && handWritten.indexOf(n) < 0;
    });
}
var unitMembers = [[Interface.prototype, 'context'], [Context.prototype, 'context fields'],
                   [jsb.ICanvasGradient.prototype, 'gradient']];
var foreign = [['a Vec3', new jsb.Vec3(1, 2, 3)], ['a gradient', gradient], ['a context', px]];
unitMembers.forEach(function (u) {
    foreign.forEach(function (f) {
        if (f[0] === (u[1] === 'gradient' ? 'a gradient' : 'a context')) return; // the members' own class
        mark(u[1] + ' members on ' + f[0]);
        var threw = callEachMember(u[0], membersOf(u[0]), f[1], u[1], [1, 2, 3, 4, 5, 6]);
        checkEq(u[1] + ' members on ' + f[0] + ' throw nothing', threw, 0);
    });
});
mark('end of foreign receivers');
px.width = 4;
px.height = 4;
px.fillRect(0, 0, 4, 4, { fillStyle: '#ffffff' });
checkEq('the context receiver still draws', pixelAt(fetchPixels(px), 4, 2, 2), '255,255,255,255');
checkEq('the gradient receiver still works', gradient.addColorStop(1, '#000'), undefined);
var vec = Array.prototype.slice.call(new Float32Array(foreign[0][1].underlyingData()));
checkEq('the Vec3 receiver kept its value', JSON.stringify(vec), '[1,2,3]');

// ---- fonts registered with loadFont -----------------------------------------------------------------------
mark('quiet fonts');
checkEq('loadFont with blanks around and inside the quotes', jsb.loadFont('Title', "url(  ' fonts/t.ttf '  )"),
        'Title');
checkEq('loadFont of a second file for a known family keeps the first',
        jsb.loadFont('Title', "url('fonts/mono.ttf')"), 'Title');
checkEq('loadFont of another family', jsb.loadFont('GameMono', "url('fonts/mono.ttf')"), 'GameMono');
checkEq('a number family is its text', jsb.loadFont(42, "url('fonts/t.ttf')"), '42');
mark('loadFont of a bare path');
checkEq('a bare path is no font', jsb.loadFont('Bare', 'fonts/t.ttf'), null);
mark('loadFont of a missing file');
checkEq('a missing file is no font', jsb.loadFont('Gone', "url('fonts/none.ttf')"), null);
mark('loadFont of a family only');
checkEq('a family without source is no font', jsb.loadFont('Alone'), null);
mark('loadFont without arguments');
jsb.loadFont();
mark('loadFont of a boolean family');
jsb.loadFont(true, "url('fonts/t.ttf')");
mark('loadFont of an object source');
jsb.loadFont('Object', {});

function textPixels(family) {
    var c = new Context(120, 40);
    c.fillText('Hag', 4, 30, undefined, { font: '24px ' + family, fillStyle: '#ffffff' });
    return fetchPixels(c);
}
var title = textPixels('Title'), mono = textPixels('GameMono'), sans = textPixels('sans-serif');
var unknown = textPixels('NoSuchGameFont');
check('fillText in the loaded family changes pixels', litCount(title) > 50, litCount(title));
check('the family draws from its first file (the same face as sans-serif)', samePixels(title, sans));
check('an unknown family falls back to sans-serif', samePixels(unknown, sans));
check('a family draws from its own file', litCount(mono) > 50 && !samePixels(mono, title));

finish();

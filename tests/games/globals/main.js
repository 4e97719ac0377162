// Script globals, zipUtils and text encoding, checked from script; bad calls are marked for the native test.
require('check.js');

var startNow = performance.now();
// The test compares this with how long it saw the process run: the clock counts from the engine's start.
check('performance.now not negative at start', startNow >= 0, startNow);
console.log('PERF START ' + startNow);

checkEq('__getOS', __getOS(), 'Windows');
checkEq('__getPlatform', __getPlatform(), 0);
checkEq('__supportHPE', __supportHPE(), false);
checkEq('__isObjectValid of a plain object', __isObjectValid({}), false);
checkEq('__isObjectValid of null', __isObjectValid(null), false);
checkEq('process.argv[1]', jsb.process.argv[1], '--marker');

(function () {
    var last = performance.now(), ok = true;
    for (var i = 0; i < 20000; ++i) {
        var t = performance.now();
        if (t < last) ok = false;
        last = t;
    }
    check('performance.now never decreases in a loop', ok);
})();

var ext = jsb.createExternalArrayBuffer(16);
check('createExternalArrayBuffer(16) is an ArrayBuffer', ext instanceof ArrayBuffer);
checkEq('createExternalArrayBuffer(16).byteLength', ext && ext.byteLength, 16);
checkEq('createExternalArrayBuffer(16) zero bytes', ext && Array.prototype.every.call(new Uint8Array(ext), function (b) { return b === 0; }), true);
checkEq('createExternalArrayBuffer(0)', jsb.createExternalArrayBuffer(0), null);

// gzip of "hello gzip" and zlib of "hello zlib"
var gz = new Uint8Array([31, 139, 8, 0, 0, 0, 0, 0, 2, 3, 203, 72, 205, 201, 201, 87, 72, 175, 202, 44, 0, 0, 25, 106, 210, 223, 10, 0, 0, 0]);
var zl = new Uint8Array([120, 156, 203, 72, 205, 201, 201, 87, 168, 202, 201, 76, 2, 0, 21, 149, 3, 230]);
var zip = jsb.zipUtils;
checkEq('isGZipBuffer of gzip bytes', zip.isGZipBuffer(gz), true);
checkEq('isGZipBuffer of gzip ArrayBuffer', zip.isGZipBuffer(gz.buffer), true);
checkEq('isGZipBuffer of a view past the header', zip.isGZipBuffer(gz.subarray(2)), false);
checkEq('isGZipBuffer of zlib bytes', zip.isGZipBuffer(zl), false);
checkEq('isGZipBuffer of a text', zip.isGZipBuffer('plain text'), false);
var dec = new TextDecoder('utf-8');
var inflated = zip.inflateMemory(gz);
checkEq('inflateMemory of gzip', inflated ? dec.decode(new Uint8Array(inflated)) : inflated, 'hello gzip');
inflated = zip.inflateMemory(zl, 4);
checkEq('inflateMemory of zlib with a hint', inflated ? dec.decode(new Uint8Array(inflated)) : inflated, 'hello zlib');
checkEq('inflateMemory of bytes that do not inflate', zip.inflateMemory(new Uint8Array([1, 2, 3, 4, 5])), null);
checkEq('isQZZBuffer of gzip', zip.isQZZBuffer(gz), false);
checkEq('inflateGZipFile of a missing file', zip.inflateGZipFile('no-such.gz'), null);

// Text encoding
var enc = new TextEncoder();
var bytes = enc.encode('h\u00e9llo \ud83d\ude00');
checkEq('encode gives a Uint8Array', bytes instanceof Uint8Array, true);
checkEq('encode length in UTF-8 bytes', bytes.length, 11);
checkEq('encode of the empty text', enc.encode('').length, 0);
checkEq('utf-8 round trip', new TextDecoder('utf-8').decode(bytes), 'h\u00e9llo \ud83d\ude00');
checkEq('label UTF-8', new TextDecoder('UTF-8').encoding, 'utf-8');
checkEq('label Utf8', new TextDecoder('Utf8').encoding, 'utf-8');
checkEq('label unicode-1-1-utf-8', new TextDecoder('unicode-1-1-utf-8').encoding, 'utf-8');
checkEq('label UTF-16', new TextDecoder('UTF-16').encoding, 'utf-16le');
checkEq('default label', new TextDecoder().encoding, 'utf-8');
checkEq('fatal and ignoreBOM', [new TextDecoder().fatal, new TextDecoder().ignoreBOM].join(), 'false,false');
mark('number label');
checkEq('a number label', new TextDecoder(5).encoding, 'utf-8');
mark('latin1 label');
checkEq('label latin1 falls back', new TextDecoder('latin1').encoding, 'utf-8');
mark('labels done');
var u16 = new TextDecoder('utf-16le');
checkEq('utf-16le with an odd byte', u16.decode(new Uint8Array([0x41, 0x00, 0x42])), 'A');
checkEq('utf-16le surrogate pair', u16.decode(new Uint8Array([0x3d, 0xd8, 0x00, 0xde])), '\ud83d\ude00');
checkEq('utf-16le of a Uint16Array', u16.decode(new Uint16Array([0x48, 0x69])), 'Hi');
checkEq('utf-8 of a view', dec.decode(new Uint8Array([0x78, 0x41, 0x42, 0x79]).subarray(1, 3)), 'AB');

// Whole texts: zero bytes, unpaired surrogates and byte-order marks, decoded from every kind of byte source.
function bytesOf(list) { return new Uint8Array(list); }
var keepBOM8 = new TextDecoder('utf-8', { ignoreBOM: true });
var keepBOM16 = new TextDecoder('utf-16le', { ignoreBOM: true });
checkEq('ignoreBOM option', [keepBOM8.ignoreBOM, new TextDecoder('utf-8', {}).ignoreBOM].join(), 'true,false');
[
    // name, decoder, bytes, text
    ['utf-8 zero inside', dec, [0x61, 0x00, 0x62], 'a\0b'],
    ['utf-8 zero first and last', dec, [0x00, 0x41, 0x00], '\0A\0'],
    ['utf-8 only zeros', dec, [0, 0, 0], '\0\0\0'],
    ['utf-8 byte-order mark dropped', dec, [0xef, 0xbb, 0xbf, 0x7b, 0x7d], '{}'],
    ['utf-8 only a byte-order mark', dec, [0xef, 0xbb, 0xbf], ''],
    ['utf-8 second byte-order mark kept', dec, [0xef, 0xbb, 0xbf, 0xef, 0xbb, 0xbf], '\ufeff'],
    ['utf-8 byte-order mark kept when asked', keepBOM8, [0xef, 0xbb, 0xbf, 0x41], '\ufeffA'],
    ['utf-8 invalid byte', dec, [0x61, 0xff, 0x62], 'a\ufffdb'],
    ['utf-8 encoded surrogate', dec, [0xed, 0xa0, 0x80], '\ufffd\ufffd\ufffd'],
    ['utf-16le zero unit inside', u16, [0x41, 0x00, 0x00, 0x00, 0x42, 0x00], 'A\0B'],
    ['utf-16le lone high surrogate', u16, [0x3d, 0xd8, 0x41, 0x00], '\ufffdA'],
    ['utf-16le lone low surrogate', u16, [0x41, 0x00, 0x00, 0xde, 0x42, 0x00], 'A\ufffdB'],
    ['utf-16le high surrogate at the end', u16, [0x41, 0x00, 0x3d, 0xd8], 'A\ufffd'],
    ['utf-16le pair in the wrong order', u16, [0x00, 0xde, 0x3d, 0xd8], '\ufffd\ufffd'],
    ['utf-16le two highs, then a low', u16, [0x00, 0xd8, 0x00, 0xd8, 0x00, 0xdc], '\ufffd\ud800\udc00'],
    ['utf-16le byte-order mark dropped', u16, [0xff, 0xfe, 0x41, 0x00], 'A'],
    ['utf-16le byte-order mark kept when asked', keepBOM16, [0xff, 0xfe, 0x41, 0x00], '\ufeffA'],
].forEach(function (c) {
    var bytes = bytesOf(c[2]);
    var padded = new Uint8Array(bytes.length + 2);
    padded.set(bytes, 1);
    var sources = [
        ['Uint8Array', bytes],
        ['ArrayBuffer', bytes.buffer],
        ['DataView', new DataView(padded.buffer, 1, bytes.length)],
        ['view into a larger buffer', padded.subarray(1, bytes.length + 1)],
    ];
    sources.forEach(function (source) {
        checkEq('decode ' + c[0] + ' from a ' + source[0], c[1].decode(source[1]), c[3]);
    });
    checkEq('decode ' + c[0] + ' ignores a second argument', c[1].decode(bytes, { stream: true }), c[3]);
});
checkEq('JSON.parse of a decoded file with a byte-order mark',
        JSON.parse(dec.decode(bytesOf([0xef, 0xbb, 0xbf, 0x7b, 0x22, 0x61, 0x22, 0x3a, 0x31, 0x7d]))).a, 1);

// Text to UTF-8: zero characters are bytes like any other; each unpaired surrogate is EF BF BD.
[
    // name, text, bytes, the text decoded again
    ['zero', 'a\0b', [0x61, 0x00, 0x62], 'a\0b'],
    ['lone high surrogate', 'a\ud800b', [0x61, 0xef, 0xbf, 0xbd, 0x62], 'a\ufffdb'],
    ['lone low surrogate', '\udc00', [0xef, 0xbf, 0xbd], '\ufffd'],
    ['high surrogate at the end', 'x\ud83d', [0x78, 0xef, 0xbf, 0xbd], 'x\ufffd'],
    ['pair in the wrong order', '\ude00\ud83d', [0xef, 0xbf, 0xbd, 0xef, 0xbf, 0xbd], '\ufffd\ufffd'],
    ['pair', '\ud83d\ude00', [0xf0, 0x9f, 0x98, 0x80], '\ud83d\ude00'],
].forEach(function (c) {
    var encoded = enc.encode(c[1]);
    checkEq('encode ' + c[0], Array.prototype.join.call(encoded), c[2].join());
    checkEq('encode and decode ' + c[0], dec.decode(encoded), c[3]);
});
var changed = new TextDecoder();
changed.encoding = 'UTF-8';
mark('wrong encoding');
checkEq('decode with a changed encoding', changed.decode(new Uint8Array([0x41])), undefined);
changed.encoding = 7;
mark('encoding not a string');
checkEq('decode with a number as encoding', changed.decode(new Uint8Array([0x41])), undefined);
mark('decode on other receivers');
checkEq('decode on a plain object', TextDecoder.prototype.decode.call({ encoding: 'utf-8' }, new Uint8Array([0x41])), undefined);
checkEq('decode on nothing', TextDecoder.prototype.decode.call(undefined, new Uint8Array([0x41])), undefined);
checkEq('decode on an encoder', TextDecoder.prototype.decode.call(enc, new Uint8Array([0x41])), undefined);
mark('decode on other receivers done');

// Bad input: each call fails with its message and gives undefined; nothing crashes.
var bad = [
    ['encode of a number', function () { return enc.encode(5); }],
    ['encode without arguments', function () { return enc.encode(); }],
    ['decode of an array', function () { return dec.decode([65]); }],
    ['decode without arguments', function () { return dec.decode(); }],
    ['decode with three arguments', function () { return dec.decode(new Uint8Array(1), {}, {}); }],
    ['openURL without arguments', function () { return jsb.openURL(); }],
    ['openURL of an object', function () { return jsb.openURL({}); }],
    ['copyTextToClipboard of a boolean', function () { return jsb.copyTextToClipboard(true); }],
    ['setCursorEnabled without arguments', function () { return jsb.setCursorEnabled(); }],
    ['saveByteCode with one argument', function () { return jsb.saveByteCode('a.js'); }],
    ['saveByteCode with an object', function () { return jsb.saveByteCode('a.js', {}); }],
    ['__isObjectValid without arguments', function () { return __isObjectValid(); }],
    ['setPreferredFramesPerSecond without arguments', function () { return jsb.setPreferredFramesPerSecond(); }],
    ['createExternalArrayBuffer without arguments', function () { return jsb.createExternalArrayBuffer(); }],
    ['showInputBox without multiple', function () { return jsb.showInputBox({ defaultValue: 'x', maxLength: 3 }); }],
    ['showInputBox with a text as fontSize', function () { return jsb.showInputBox({ defaultValue: 'x', maxLength: 3, multiple: false, fontSize: '9' }); }],
    ['showInputBox with a number', function () { return jsb.showInputBox(5); }],
    ['showInputBox with two arguments', function () { return jsb.showInputBox({}, {}); }],
    ['isGZipBuffer of a number', function () { return zip.isGZipBuffer(42); }],
    ['isGZipFile of a number', function () { return zip.isGZipFile(42); }],
    ['inflateMemory with a text hint', function () { return zip.inflateMemory(gz, 'big'); }],
    ['inflateMemory with three arguments', function () { return zip.inflateMemory(gz, 1, 2); }],
    ['inflateMemory without arguments', function () { return zip.inflateMemory(); }],
    ['setPvrEncryptionKey with a text part', function () { return zip.setPvrEncryptionKey(1, 2, '3', 4); }],
    ['setPvrEncryptionKeyPart with one argument', function () { return zip.setPvrEncryptionKeyPart(1); }],
];
checkEachGivesUndefined(bad);
mark('bad input done');

// Accepted calls that change nothing here.
checkEq('showInputBox with the required options', jsb.showInputBox({ defaultValue: 'x', maxLength: 3, multiple: true }), undefined);
checkEq('setPvrEncryptionKeyPart out of range', zip.setPvrEncryptionKeyPart(9, 1), undefined);
checkEq('copyTextToClipboard of a number', jsb.copyTextToClipboard(42), undefined);
checkEq('setCursorEnabled(true)', jsb.setCursorEnabled(true), undefined);
checkEq('dumpNativePtrToSeObjectMap', jsb.dumpNativePtrToSeObjectMap(), undefined);
checkEq('setPreferredFramesPerSecond(0) is accepted', jsb.setPreferredFramesPerSecond(0), undefined);

// URLs: only web and mail addresses reach the opener, as one argument each.
mark('urls');
[
    'https://example.invalid/a b;touch "$HOME/shell-ran"',
    'mailto:someone@example.invalid',
    'HTTP://example.invalid/$(touch shell-ran)',
    'file:///etc/passwd',
    '/usr/bin/xterm',
    'javascript:alert(1)',
    '--help',
    'http:relative',
].forEach(function (url) { jsb.openURL(url); });
mark('urls done');

var frames = 0, lastNow = performance.now(), monotonic = true;
jsb.setPreferredFramesPerSecond(60);
window.gameTick = function () {
    var t = performance.now();
    if (t < lastNow) monotonic = false;
    lastNow = t;
    if (++frames === 5) {
        check('performance.now never decreases across frames', monotonic);
        finish();
    }
};

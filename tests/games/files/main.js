// Asynchronous file reads and the folder listing; every answer must come from the main-thread queue on a
// later frame. data.bin, empty.bin and badutf8.json are written by the native test.
require('check.js');

var files = jsb.FileUtils.getInstance();
checkEq('__isObjectValid of a live native object', __isObjectValid(files), true);
checkEq('getInstance reuses the script object', jsb.FileUtils.getInstance(), files);
mark('native map');
jsb.dumpNativePtrToSeObjectMap();
var frame = 0;
var pending = 0;
var syncCall = true;
var scriptDone = false;

function expectLater(name, fn, verify) {
    pending++;
    var calls = 0;
    fn(function (err, result) {
        calls++;
        check(name + ' answers after the call, from the frame loop', !syncCall && scriptDone);
        check(name + ' answers once', calls === 1, calls);
        verify(err, result);
        pending--;
    });
}

// The empty path is answered at once, before the call returns.
var emptyAnswers = [];
mark('empty path');
checkEq('readTextFile of the empty path returns undefined', files.readTextFile('', function (err, result) {
    emptyAnswers.push([err, result]);
}), undefined);
checkEq('empty path answered during the call', emptyAnswers.length, 1);
checkEq('empty path error', emptyAnswers[0] && emptyAnswers[0][0], 'Path is empty');
checkEq('empty path result', emptyAnswers[0] && emptyAnswers[0][1], null);
mark('reads');

expectLater('text', function (cb) { files.readTextFile('hello.txt', cb); }, function (err, text) {
    checkEq('text error', err, null);
    checkEq('text content', text, 'hello file\nline two\n');
});
expectLater('missing text', function (cb) { files.readTextFile('no/such/file.txt', cb); }, function (err, text) {
    checkEq('missing file error', err, 'readFile failed!');
    checkEq('missing file result', text, null);
});
expectLater('data', function (cb) { files.readDataFile('data.bin', cb); }, function (err, buffer) {
    checkEq('data error', err, null);
    check('data is an ArrayBuffer', buffer instanceof ArrayBuffer);
    checkEq('data bytes', buffer && Array.prototype.join.call(new Uint8Array(buffer)), '0,1,2,255,128');
});
expectLater('empty data', function (cb) { files.readDataFile('empty.bin', cb); }, function (err, buffer) {
    checkEq('empty data error', err, null);
    checkEq('empty data length', buffer && buffer.byteLength, 0);
});
expectLater('missing data', function (cb) { files.readDataFile('missing.bin', cb); }, function (err, buffer) {
    checkEq('missing data error', err, 'readFile failed!');
    checkEq('missing data result', buffer, null);
});
// Each [name, file, the error, what the value is called, the value as JSON].
[['json object', 'obj.json', null, 'content', '{"name":"obj","list":[1,2]}'],
 ['json array', 'array.json', null, 'content', '[1,"two",null]'],
 ['json number', 'number.json', null, 'content', '42'],
 ['json string', 'string.json', null, 'content', '"just text"'],
 ['bad json', 'bad.json', 'Parse json failed!', 'result', 'null'],
 ['json not utf-8', 'badutf8.json', 'readFile failed!', 'result', 'null']].forEach(function (c) {
    expectLater(c[0], function (cb) { files.readJsonFile(c[1], cb); }, function (err, value) {
        checkEq(c[0] + ' error', err, c[2]);
        checkEq(c[0] + ' ' + c[3], JSON.stringify(value), c[4]);
    });
});
// Whole contents: zero bytes stay in a text, and the decoder reads the ArrayBuffer that readDataFile gives.
// nul.txt holds "a", 0, "b", 0; bom.json holds a byte-order mark, then {"bom": "\u00e9"}.
var decoder = new TextDecoder();
expectLater('text with zero bytes', function (cb) { files.readTextFile('nul.txt', cb); }, function (err, text) {
    checkEq('text with zero bytes error', err, null);
    checkEq('text with zero bytes, whole', text, 'a\0b\0');
});
expectLater('data with zero bytes', function (cb) { files.readDataFile('nul.txt', cb); }, function (err, buffer) {
    checkEq('decoded data with zero bytes', buffer && decoder.decode(buffer), 'a\0b\0');
});
expectLater('data with a byte-order mark', function (cb) { files.readDataFile('bom.json', cb); }, function (err, buffer) {
    var parsed;
    try { parsed = JSON.parse(decoder.decode(buffer)); } catch (e) { parsed = e.message; }
    checkEq('JSON.parse of a decoded file saved with a byte-order mark', parsed && parsed.bom, '\u00e9');
    checkEq('the mark kept when asked', buffer && new TextDecoder('utf-8', { ignoreBOM: true }).decode(buffer).charCodeAt(0), 0xfeff);
});
syncCall = false;

var dir = files.fullPathForFilename('dir/one.txt').replace(/one\.txt$/, '');
var listing = [1, 2, 3, 4, 5];
checkEq('listFilesRecursively returns undefined', files.listFilesRecursively(dir, listing), undefined);
checkEq('listing replaces the array contents', listing.length, 2);
checkEq('listing entries', listing.map(function (p) { return p.replace(/^.*\/dir\//, 'dir/'); }).sort().join(), 'dir/one.txt,dir/two.txt');
// Relative folders are found through the search paths, like files: the game's own folder and Resources/.
var relative = ['x'];
files.listFilesRecursively('dir', relative);
checkEq('a relative folder lists what its full path lists', relative.slice().sort().join(), listing.slice().sort().join());
var slashed = [];
files.listFilesRecursively('dir/', slashed);
checkEq('a relative folder with a final slash', slashed.slice().sort().join(), listing.slice().sort().join());
var packed = [];
files.listFilesRecursively('packed', packed);
var resources = files.fullPathForFilename('packed/a.txt').replace(/a\.txt$/, '');
check('a folder below Resources/ resolves there', /\/Resources\/packed\/$/.test(resources), resources);
checkEq('a folder below a search path, recursively', packed.slice().sort().join(),
    [resources + 'a.txt', resources + 'inner/', resources + 'inner/b.txt'].join());
var notFolder = [1];
files.listFilesRecursively('dir/one.txt', notFolder);
checkEq('a relative file lists nothing', notFolder.length, 0);
var none = [7];
files.listFilesRecursively('no-such-folder', none);
checkEq('listing of a missing folder empties the array', none.length, 0);

mark('bad input');
var bad = [
    ['readTextFile with one argument', function () { return files.readTextFile('hello.txt'); }],
    ['readJsonFile with a boolean path', function () { return files.readJsonFile(true, function () {}); }],
    ['listFilesRecursively into an object', function () { return files.listFilesRecursively('dir', {}); }],
    ['listFilesRecursively with one argument', function () { return files.listFilesRecursively('dir'); }],
    ['listFilesRecursively on a plain object', function () { return files.listFilesRecursively.call({}, 'dir', []); }],
];
checkEachGivesUndefined(bad);
mark('bad input done');
// A read whose callback is not a function is answered into nothing, harmlessly.
files.readTextFile('hello.txt', 5);
files.readTextFile('missing.txt', null);

scriptDone = true;
var inTick = false;
window.gameTick = function () {
    frame++;
    inTick = true;
    if (frame === 1) {
        // A read made during a frame is answered from the main-thread queue of a later one.
        pending++;
        files.readTextFile('dir/one.txt', function (err, text) {
            check('a read made in frame 1 answers outside that frame', !inTick && frame >= 1, frame);
            checkEq('its text', text, 'one');
            pending--;
        });
    }
    inTick = false;
    if (frame === 1) return;
    if (pending === 0 || frame > 300) {
        checkEq('every read answered', pending, 0);
        checkEq('the empty path was answered only once', emptyAnswers.length, 1);
        finish();
    }
};

// The downloader from script against the test's server (server.js gives its base URL): the two records, the
// constructors, the callback slots of both units, task creation in its three forms, file downloads with progress,
// success and error callbacks, and the empty-URL error delivered before creation returns. Bad calls are marked
// for the native test.
require('check.js');
require('server.js');

var files = jsb.FileUtils.getInstance();
var folder = files.getWritablePath() + 'downloads/';

['DownloadTask', 'DownloaderHints', 'Downloader'].forEach(function (name) {
    checkEq('__isJSB on ' + name, jsb[name] && jsb[name].__isJSB, true);
});

// ---- records ------------------------------------------------------------------------------------------------
mark('quiet records');
var task = new jsb.DownloadTask(1, 2, 3);
['identifier', 'requestURL', 'storagePath'].forEach(function (f) {
    checkEq('a new task has an empty ' + f, task[f], '');
    task[f] = f + '-value';
    checkEq(f + ' reads back', task[f], f + '-value');
});
task.identifier = 42;
checkEq('a number is stored as its text', task.identifier, '42');
task.identifier = null;
checkEq('null stores the empty text', task.identifier, '');
checkEq('a new task has no header entries', JSON.stringify(task.header), '{}');
task.header = { a: 'x', n: 1 };
task.header = { b: true, c: 'y' };
checkEq('header assignments merge', JSON.stringify(task.header), '{"a":"x","b":"","c":"y","n":"1"}');
check('each read is a new plain object', task.header !== task.header);

var hints = new jsb.DownloaderHints(1, 2, 3);
checkEq('default countOfMaxProcessingTasks', hints.countOfMaxProcessingTasks, 6);
checkEq('default timeoutInSeconds', hints.timeoutInSeconds, 45);
checkEq('default tempFileNameSuffix', hints.tempFileNameSuffix, '.tmp');
hints.countOfMaxProcessingTasks = '7';
checkEq('a numeric text is read as a number', hints.countOfMaxProcessingTasks, 7);
hints.timeoutInSeconds = -1;
checkEq('counts wrap to unsigned 32 bits', hints.timeoutInSeconds, 4294967295);
hints.timeoutInSeconds = 3;
hints.tempFileNameSuffix = '.part';
checkEq('suffix reads back', hints.tempFileNameSuffix, '.part');

mark('a task identifier of an object');
task.identifier = 'old';
task.identifier = {};
checkEq('a failed text field is emptied, as every text field of the units is', task.identifier, '');
mark('a header of a number');
task.header = 5;
checkEq('a refused header keeps the entries', JSON.stringify(task.header), '{"a":"x","b":"","c":"y","n":"1"}');
mark('a suffix of a boolean');
hints.tempFileNameSuffix = true;
checkEq('a failed suffix is emptied', hints.tempFileNameSuffix, '');

// ---- constructors -------------------------------------------------------------------------------------------
mark('quiet constructors');
check('no arguments', new jsb.Downloader() instanceof jsb.Downloader);
check('a plain object', new jsb.Downloader({ timeoutInSeconds: 10, tempFileNameSuffix: null }) instanceof jsb.Downloader);
check('a hints object', new jsb.Downloader(hints) instanceof jsb.Downloader);
mark('a downloader of two arguments');
new jsb.Downloader(hints, 2);
mark('a downloader of a number');
new jsb.Downloader(5);
mark('a downloader of a foreign object');
new jsb.Downloader(new jsb.Vec3(1, 2, 3));
mark('a downloader with a boolean suffix');
new jsb.Downloader({ tempFileNameSuffix: true });

// ---- slots --------------------------------------------------------------------------------------------------
var d = new jsb.Downloader();
mark('reading onTaskError');
checkEq('reading a slot gives undefined', d.onTaskError, undefined);
mark('onTaskError of a number');
d.onTaskError = 5;
mark('setOnTaskProgress with two arguments');
d.setOnTaskProgress(function () {}, 2);
mark('abort of undefined');
d.abort(undefined);
mark('abort of a foreign object');
d.abort(new jsb.Vec3(1, 2, 3));
mark('createDownloadTask with one argument');
checkEq('one argument fails', d.createDownloadTask(serverBase + '/file'), undefined);
mark('createDownloadTask of a boolean URL');
d.createDownloadTask(true, folder + 'never');
mark('createDownloadTask of a number header');
d.createDownloadTask(serverBase + '/file', folder + 'never', 5, 'id');
mark('a hand-written member without native object');
jsb.Downloader.prototype.setOnTaskError.call(Object.create(jsb.Downloader.prototype), function () {});
mark('quiet slots');
['onSuccess', 'onError', 'onProgress'].forEach(function (name) {
    var desc = Object.getOwnPropertyDescriptor(jsb.Downloader.prototype, name);
    check(name + ' is a setter only', desc && typeof desc.set === 'function' && !desc.get);
    checkEq('reading ' + name + ' gives undefined', d[name], undefined);
});
var bare = Object.create(jsb.Downloader.prototype);
bare.onTaskError = function () {};
checkEq('a slot of an object without native object reads undefined', bare.onTaskError, undefined);
bare.abort(undefined);
d.onTaskError = null;
d.abort(new jsb.DownloadTask());

// The empty URL: the error callback runs inside creation, before it returns null.
var early = [];
d.onError = function (t, code, internal, text) { early.push([this === d, t.identifier, code, internal, text]); };
var refused = d.createDownloadTask('', folder + 'x', 'empty-url');
checkEq('a refused task is null', refused, null);
checkEq('its error came before creation returned', early.length, 1);
checkEq('the error', JSON.stringify(early[0]), JSON.stringify([true, 'empty-url', -1, 0, 'URL or storage path is empty.']));
d.onError = null;
checkEq('a refused task without a callback is null', d.createDownloadTask(serverBase + '/file', '', 'no-path'), null);
checkEq('no callback heard it', early.length, 1);

// ---- downloads ----------------------------------------------------------------------------------------------
mark('downloads');
var results = { success: [], errors: [], progress: {}, generated: [] };
var loader = new jsb.Downloader({ countOfMaxProcessingTasks: 2 });
loader.onSuccess = function (t) {
    check('success this is the downloader', this === loader);
    results.success.push(t);
};
loader.onError = function (t, code, internal, text) {
    check('error this is the downloader', this === loader);
    results.errors.push({ task: t, code: code, internal: internal, text: text });
};
loader.onTaskProgress = function (t, received, total, expected) {
    var p = results.progress[t.identifier] || (results.progress[t.identifier] = []);
    p.push([received, total, expected]);
};
var created = [
    loader.createDownloadTask(serverBase + '/file?two', folder + 'two.txt'),
    loader.createDownloadTask(serverBase + '/file?three', folder + 'three.txt', 'by-id'),
    loader.createDownloadFileTask(serverBase + '/file?header', folder + 'header.txt', { 'X-Wanted': 'no', n: 2 }),
    loader.createDownloadTask(serverBase + '/big', folder + 'big.bin', { k: 'v' }, 'four'),
    loader.createDownloadTask(serverBase + '/missing', folder + 'missing.txt', 'missing'),
    // A third argument that is neither a text nor an object: an empty identifier and no header.
    loader.createDownloadTask(serverBase + '/file?five', folder + 'five.txt', 5),
    loader.createDownloadTask(serverBase + '/file?six', folder + 'six.txt', null),
];
// The three callbacks live only as long as the downloader: a collection keeps every one of them, not the last.
__jsb_gc__();
created.forEach(function (t, i) { check('task ' + i + ' is a DownloadTask', t instanceof jsb.DownloadTask); });
checkEq('the identifier of the string form', created[1].identifier, 'by-id');
checkEq('the header of the object form', JSON.stringify(created[2].header), '{"X-Wanted":"no","n":"2"}');
checkEq('the header and identifier of the four-argument form', created[3].identifier + JSON.stringify(created[3].header),
        'four{"k":"v"}');
[5, 6].forEach(function (i) {
    checkEq('no identifier from a third argument ' + i, created[i].identifier, '');
    checkEq('no header from a third argument ' + i, JSON.stringify(created[i].header), '{}');
});
checkEq('the storage path', created[0].storagePath, folder + 'two.txt');
checkEq('the request URL', created[0].requestURL, serverBase + '/file?two');

var frame = 0;
window.gameTick = function () {
    ++frame;
    var settled = results.success.length + results.errors.length;
    if (settled < created.length && frame < 60 * 20) return;
    checkEq('every task ended once', settled, created.length);
    checkEq('six succeeded', results.success.length, 6);
    var ids = results.success.map(function (t) { return t.identifier; }).sort();
    checkEq('success identifiers', JSON.stringify(ids), JSON.stringify(['', '', '', '', 'by-id', 'four']));
    results.success.forEach(function (t) {
        check('a success gets a plain object, not the task', !(t instanceof jsb.DownloadTask) && t.header === undefined);
        checkEq('it has the three texts', Object.keys(t).sort().join(','), 'identifier,requestURL,storagePath');
        check('the file is in place', files.isFileExist(t.storagePath), t.storagePath);
        check('no temporary file is left', !files.isFileExist(t.storagePath + '.tmp'), t.storagePath);
    });
    checkEq('the contents', files.getStringFromFile(folder + 'three.txt'), '/file?three');
    checkEq('the task of a number third arrived', files.getStringFromFile(folder + 'five.txt'), '/file?five');
    checkEq('a big file arrives whole', files.getDataFromFile(folder + 'big.bin').byteLength, 300000);
    checkEq('one error', results.errors.length, 1);
    var e = results.errors[0] || {};
    checkEq('the failed task', e.task && e.task.identifier, 'missing');
    checkEq('its codes', e.code + ',' + e.internal, '-3,22');
    checkEq('its text', e.text, 'HTTP response code said error');
    var big = results.progress.four || [];
    check('the big file reports progress', big.length > 0);
    var last = big[big.length - 1] || [];
    checkEq('the progress ends at the whole size', last[1] + '/' + last[2], '300000/300000');
    var sum = big.reduce(function (s, p) { return s + p[0]; }, 0);
    checkEq('the steps add up', sum, 300000);
    check('two calls for the same task pass different objects', results.success[0] !== results.success[1]);
    // The game ends with a transfer still running: nothing may be called once the engine is gone.
    loader.onSuccess = loader.onError = function () { check('no callback runs after the end', false); };
    check('a task in flight at the end', loader.createDownloadTask(serverBase + '/held', folder + 'held.bin') !== null);
    finish();
};

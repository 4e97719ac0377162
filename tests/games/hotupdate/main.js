// The hot-update classes seen from script, against the content server the test runs on the loopback interface.
// The test writes "scenario.json" (the server's base URL, the folder it serves and the mode) and the server's
// content before the run. Mode "full": registration, records, constructors, version comparison, then one update
// scenario after the other, each with a manager and a storage folder of its own. Mode "resume": the first start
// updates until the test kills it, the next one resumes what the first left unfinished. Every event is printed as
// "EV <scenario> <code> <asset id> | <message>"; bad calls are marked for the native test.
require('check.js');

var fu = jsb.FileUtils.getInstance();
var cfg = JSON.parse(fu.getStringFromFile('scenario.json'));
var writable = fu.getWritablePath();
var cdn = cfg.cdn; // ends in '/'
var E = { MISSING: 0, DOWNLOAD_FAILED: 1, PARSE_FAILED: 2, NEWER: 3, CURRENT: 4, PROGRESS: 5, ASSET_DONE: 6,
          ASSET_FAILED: 7, DONE: 8, HAD_FAILURES: 9, UNZIP_FAILED: 10 };

// Managers by scenario: none may be collected while a later one runs (a destroyed manager silences the others).
var keep = {};

// ---- steps run from gameTick, each once the wait of the one before holds ---------------------------------------
var steps = [];
var waiting = null;
var waitedTicks = 0;
var ended = false;
function step(name, fn) { steps.push({ name: name, fn: fn }); }
function waitFor(predicate) { waiting = predicate; waitedTicks = 0; }
window.gameTick = function () {
    if (ended) return;
    if (waiting) {
        if (!waiting()) {
            if (++waitedTicks > 1200) {
                check('the step before "' + (steps[0] ? steps[0].name : 'the end') + '" ended in time', false);
                ended = true;
                finish();
            }
            return;
        }
        waiting = null;
    }
    var next = steps.shift();
    if (!next) {
        ended = true;
        finish();
        return;
    }
    next.fn();
};

// What one manager's event callback saw. The callback closes over the record only, never over the manager.
function recorder(tag) {
    var r = { tag: tag, events: [], onEvent: null };
    r.callback = function (e) {
        var ev = { code: e.getEventCode(), id: e.getAssetId(), msg: e.getMessage(), state: this.getState(),
                   onManager: this instanceof jsb.AssetsManager && e.getAssetsManagerEx() === this,
                   event: e };
        r.events.push(ev);
        console.log('EV ' + tag + ' ' + ev.code + ' ' + ev.id + ' | ' + ev.msg);
        if (r.onEvent) r.onEvent.call(this, e, ev);
    };
    r.milestones = function () {
        return r.events.filter(function (e) { return e.code !== E.PROGRESS; })
            .map(function (e) { return e.code; }).join(',');
    };
    r.has = function (code) { return r.events.some(function (e) { return e.code === code; }); };
    r.count = function (code) { return r.events.filter(function (e) { return e.code === code; }).length; };
    r.ids = function (code) {
        return r.events.filter(function (e) { return e.code === code; })
            .map(function (e) { return e.id; }).sort().join(',');
    };
    r.progressIds = function () {
        var seen = {};
        r.events.forEach(function (e) { if (e.code === E.PROGRESS && e.id) seen[e.id] = true; });
        return Object.keys(seen).sort().join(',');
    };
    r.first = function (code, withMessage) {
        for (var i = 0; i < r.events.length; ++i) {
            var e = r.events[i];
            if (e.code === code && (!withMessage || e.msg)) return e;
        }
        return null;
    };
    return r;
}

// A local manifest in the writable folder; its URLs point at one folder of the server.
function localManifest(name, version, folder, withVersionUrl) {
    var m = { packageUrl: cdn + folder + '/files/', remoteManifestUrl: cdn + folder + '/project.manifest',
              version: version, assets: {}, searchPaths: [] };
    if (withVersionUrl) m.remoteVersionUrl = cdn + folder + '/version.manifest';
    var path = writable + name + '.manifest';
    fu.writeStringToFile(JSON.stringify(m), path);
    return path;
}
function storageOf(tag) { return writable + 'hot-' + tag + '/'; }
function manager(tag, folder, withVersionUrl) {
    var r = recorder(tag);
    var m = new jsb.AssetsManager(localManifest(tag, '1.0', folder, withVersionUrl), storageOf(tag));
    m.setEventCallback(r.callback);
    keep[tag] = m;
    return r;
}
// The manager `tag` checks for an update; the next step waits for a milestone of its recorder `r`.
function checkForUpdate(tag, r) {
    keep[tag].checkUpdate();
    waitFor(function () { return r.milestones() !== ''; });
}
// Two steps: `name` makes the manager `tag` (as manager() does) and checks for an update; `name` + " checked" calls
// checked(recorder) once the recorder has a milestone.
function checkUpdateSteps(name, tag, folder, withVersionUrl, checked) {
    var r;
    step(name, function () {
        r = manager(tag, folder, withVersionUrl);
        checkForUpdate(tag, r);
    });
    step(name + ' checked', function () { checked(r); });
}

if (cfg.mode === 'resume') {
    // ---- resume: the first start is killed with two assets finished, the next one goes on ------------------
    var storage = writable + 'resume/';
    var resuming = fu.isFileExist(writable + 'resume_temp/project.manifest.temp');
    console.log('RESUME PHASE ' + (resuming ? 2 : 1));
    var rr = recorder('resume');
    var rm = new jsb.AssetsManager(localManifest('resume', '1.0', 'res', true), storage);
    rm.setMaxConcurrentTask(3);
    rm.setEventCallback(rr.callback);
    rm.update();
    if (resuming) {
        step('resumed update', function () {
            waitFor(function () { return rr.has(E.DONE) || rr.has(E.HAD_FAILURES); });
        });
        step('resumed update checked', function () {
            var start = rr.first(E.PROGRESS, true);
            checkEq('the first progress event resumes', start && start.msg,
                    'Resuming from previous unfinished update, 4 files remains to be finished.');
            checkEq('it is the first progress event without asset id', rr.events.filter(function (e) {
                return e.code === E.PROGRESS && !e.id;
            })[0] === start, true);
            checkEq('the event says it resumes', start && start.event.isResuming(), true);
            checkEq('the manager says it resumes', rm.isResuming(), true);
            checkEq('resumed milestones', rr.milestones(), '3,6,6,6,6,8');
            ['a', 'b', 'c', 'd', 'e', 'f'].forEach(function (n) {
                checkEq('resumed file ' + n, fu.getStringFromFile(storage + n), 'new' + n);
            });
        });
    } else {
        waitFor(function () { return false; }); // runs until the test kills it
    }
} else {
    // The class's _ctor hook runs on every new event object, those native code wraps included. (It is looked up
    // once, at the first one: hence here.)
    jsb.EventAssetsManager.prototype._ctor = function () { this.hooked = true; };

    // ---- registration ------------------------------------------------------------------------------------
    var classes = ['EventAssetsManager', 'DownloadUnit', 'ManifestAsset', 'Manifest', 'AssetsManager'];
    checkEq('classes on jsb in registration order', Object.keys(jsb).filter(function (n) {
        return classes.indexOf(n) >= 0 || n === 'AssetDiff';
    }).join(','), classes.join(','));
    checkEq('AssetDiff is not on jsb', jsb.AssetDiff, undefined);
    checkEq('AssetDiff is on the Manifest class', typeof jsb.Manifest.AssetDiff, 'function');
    checkEq('ManifestAsset is not nested', jsb.Manifest.ManifestAsset, undefined);
    var all = classes.map(function (n) { return [n, jsb[n]]; }).concat([['AssetDiff', jsb.Manifest.AssetDiff]]);
    var counts = { EventAssetsManager: 13, DownloadUnit: 4, ManifestAsset: 5, Manifest: 12, AssetsManager: 21,
                   AssetDiff: 2 };
    all.forEach(function (c) {
        var name = c[0], C = c[1];
        checkEq('__isJSB on ' + name, C.__isJSB, true);
        var d = Object.getOwnPropertyDescriptor(C, '__isJSB');
        check('__isJSB on ' + name + ' is read-only, hidden and fixed',
              d && !d.writable && !d.enumerable && !d.configurable);
        checkEq(name + ' has no parent class', Object.getPrototypeOf(C.prototype), Object.prototype);
        checkEq(name + ' members', Object.getOwnPropertyNames(C.prototype).filter(function (n) {
            return n !== 'constructor' && n !== '_ctor';
        }).length, counts[name]);
    });
    checkEq('create is a static method', typeof jsb.AssetsManager.create, 'function');
    checkEq('create is not on the prototype', jsb.AssetsManager.prototype.create, undefined);

    // ---- records ---------------------------------------------------------------------------------------------
    var asset = new jsb.ManifestAsset(1, 2, 3);
    checkEq('a new asset', JSON.stringify([asset.md5, asset.path, asset.compressed, asset.size, asset.downloadState]),
            '["","",false,0,0]');
    asset.md5 = 'abc'; asset.path = 'p/q.txt'; asset.compressed = 1; asset.size = 1.5; asset.downloadState = 2.9;
    checkEq('an asset written and read back',
            JSON.stringify([asset.md5, asset.path, asset.compressed, asset.size, asset.downloadState]),
            '["abc","p/q.txt",true,1.5,2]');
    mark('ManifestAsset md5 of an object');
    asset.md5 = {};
    mark('quiet records');
    checkEq('a string that fails to convert empties the field', asset.md5, '');
    asset.md5 = 'abc';
    var unit = new jsb.DownloadUnit();
    checkEq('a new download unit', JSON.stringify([unit.srcUrl, unit.storagePath, unit.customId, unit.size]),
            '["","","",0]');
    unit.srcUrl = 'http://x/a'; unit.storagePath = '/tmp/a'; unit.customId = 7; unit.size = '12';
    checkEq('a download unit written and read back',
            JSON.stringify([unit.srcUrl, unit.storagePath, unit.customId, unit.size]),
            '["http://x/a","/tmp/a","7",12]');
    var diff = new jsb.Manifest.AssetDiff();
    checkEq('a new diff', JSON.stringify([diff.asset, diff.type]),
            '[{"md5":"","path":"","compressed":false,"size":0,"downloadState":0},0]');
    var copy = diff.asset;
    checkEq('the asset getter gives a plain object', Object.getPrototypeOf(copy), Object.prototype);
    check('each read is a new copy', diff.asset !== diff.asset);
    copy.md5 = 'changed';
    checkEq('changing the copy leaves the diff', diff.asset.md5, '');
    diff.asset = copy;
    checkEq('assigning the copy back changes it', diff.asset.md5, 'changed');
    diff.asset = { path: 'only/path' };
    checkEq('a plain object with one property changes that field', JSON.stringify([diff.asset.md5, diff.asset.path]),
            '["changed","only/path"]');
    diff.asset = asset;
    checkEq('a bound asset is copied whole', JSON.stringify(diff.asset),
            '{"md5":"abc","path":"p/q.txt","compressed":true,"size":1.5,"downloadState":2}');
    asset.md5 = 'later';
    checkEq('the diff holds its own copy', diff.asset.md5, 'abc');
    diff.type = 2;
    checkEq('the diff type', diff.type, 2);
    mark('AssetDiff asset of a number');
    diff.asset = 5;
    mark('quiet diffs');
    checkEq('a number leaves the asset', diff.asset.md5, 'abc');

    // ---- constructors --------------------------------------------------------------------------------------
    var empty = new jsb.Manifest();
    checkEq('an empty manifest is not loaded', empty.isLoaded(), false);
    checkEq('an empty manifest has no version', empty.getVersion(), '');
    var parsed = new jsb.Manifest(JSON.stringify({ version: '3.1', packageUrl: 'http://h/p', searchPaths: ['a/', 'b/'],
                                                  remoteManifestUrl: 'http://h/m', remoteVersionUrl: 'http://h/v',
                                                  assets: {} }), '/root/');
    checkEq('a parsed manifest', JSON.stringify([parsed.isLoaded(), parsed.isVersionLoaded(), parsed.getVersion(),
                                                 parsed.getPackageUrl(), parsed.getManifestFileUrl(),
                                                 parsed.getVersionFileUrl(), parsed.getManifestRoot()]),
            '[true,true,"3.1","http://h/p/","http://h/m","http://h/v","/root/"]');
    checkEq('its search paths', JSON.stringify(parsed.getSearchPaths()), '["/root/","/root/b/","/root/a/"]');
    parsed.setUpdating(1);
    checkEq('setUpdating reads a number as true', parsed.isUpdating(), true);
    parsed.setUpdating(null);
    checkEq('and null as false', parsed.isUpdating(), false);
    var event = new jsb.EventAssetsManager('name', null, 3);
    checkEq('an event made from a name, null and 3',
            JSON.stringify([event.getEventCode(), event.getAssetId(), event.getMessage(), event.getCURLECode(),
                            event.getCURLMCode(), event.getAssetsManagerEx(), event.getTotalFiles()]),
            '[3,"","",0,0,null,0]');
    var full = new jsb.EventAssetsManager('name', undefined, 7, 'id', 'text', 28, 4);
    checkEq('an event with every argument', JSON.stringify([full.getEventCode(), full.getAssetId(), full.getMessage(),
                                                           full.getCURLECode(), full.getCURLMCode()]),
            '[7,"id","text",28,4]');
    mark('AssetsManager with one argument');
    var half = new jsb.AssetsManager('x');
    checkEq('a manager that failed to construct does nothing', half.getState(), undefined);
    mark('EventAssetsManager with two arguments');
    new jsb.EventAssetsManager('name', null);
    mark('EventAssetsManager with a boolean name');
    new jsb.EventAssetsManager(true, null, 3);
    mark('Manifest with three arguments');
    new jsb.Manifest('a', 'b', 'c');
    mark('loadLocalManifest with three arguments');
    var probe = new jsb.AssetsManager('', '');
    checkEq('loadLocalManifest with three arguments gives undefined', probe.loadLocalManifest('a', 'b', 'c'),
            undefined);
    mark('setEventCallback with a number');
    var probeCodes = [], probeHooked = [];
    probe.setEventCallback(function (e) { probeCodes.push(e.getEventCode()); probeHooked.push(e.hooked); });
    probe.setEventCallback(5);
    probe.checkUpdate(); // no storage folder: the manifests are missing
    checkEq('a number keeps the callback before', probeCodes.join(','), '0');
    checkEq('the event the manager made ran the _ctor hook', probeHooked[0], true);
    checkEq('so did the one made by script', event.hooked, true);
    mark('setVerifyCallback with a string');
    probe.setVerifyCallback('no');
    mark('quiet callbacks');
    probe.setEventCallback(null);
    probe.checkUpdate();
    checkEq('null clears the callback', probeCodes.join(','), '0');
    probe.setVerifyCallback(undefined);
    probe.setVersionCompareHandle(null);
    checkEq('a manager without storage folder', JSON.stringify([probe.getState(), probe.getStoragePath(),
                                                                probe.getLocalManifest(), probe.getRemoteManifest()]),
            '[0,"",null,null]');
    probe.setMaxConcurrentTask(64);
    checkEq('setMaxConcurrentTask(64)', probe.getMaxConcurrentTask(), 64);
    keep.probe = probe;
    var made = jsb.AssetsManager.create('', writable + 'hot-made');
    check('create gives a manager', made instanceof jsb.AssetsManager);
    checkEq('its storage folder ends in a slash', made.getStoragePath(), writable + 'hot-made/');
    keep.made = made;
    var told = new jsb.EventAssetsManager('name', made, 5, 'x');
    checkEq('an event made for a manager gives that manager', told.getAssetsManagerEx(), made);
    checkEq('and reads its counters', told.getTotalFiles(), 0);

    // ---- every member on receivers of other classes: refused at the receiver, nothing runs -------------------
    function ownMembers(proto) {
        return Object.getOwnPropertyNames(proto).filter(function (n) { return n !== 'constructor' && n !== '_ctor'; });
    }
    var victims = { 'an asset': asset, 'a unit': unit, 'a manifest': parsed, 'a manager': made, 'an event': full };
    [[jsb.AssetsManager.prototype, 'manager', 'a manifest'], [jsb.Manifest.prototype, 'manifest', 'a manager'],
     [jsb.EventAssetsManager.prototype, 'event', 'a manager'], [jsb.ManifestAsset.prototype, 'asset', 'a unit'],
     [jsb.DownloadUnit.prototype, 'unit', 'an event'], [jsb.Manifest.AssetDiff.prototype, 'diff', 'an asset']
    ].forEach(function (u) {
        mark(u[1] + ' members on ' + u[2]);
        var threw = callEachMember(u[0], ownMembers(u[0]), victims[u[2]], u[1], ['x', 'y', 'z']);
        checkEq(u[1] + ' members on ' + u[2] + ' throw nothing', threw, 0);
    });
    mark('end of foreign receivers');
    checkEq('the manifest receiver is unchanged', JSON.stringify([parsed.getVersion(), parsed.isUpdating()]),
            '["3.1",false]');
    checkEq('the manager receiver is unchanged', JSON.stringify([made.getState(), made.getMaxConcurrentTask()]),
            '[0,32]');
    checkEq('the unit receiver is unchanged', unit.srcUrl, 'http://x/a');
    checkEq('the asset receiver is unchanged', asset.path, 'p/q.txt');

    // ---- version comparison through loadRemoteManifest ------------------------------------------------------
    var comparisons = 0;
    // The event code of comparing `local` with `remote`: ALREADY_CURRENT when the local version is not older.
    function compared(local, remote, setup) {
        var tag = 'cmp' + (++comparisons);
        var r = recorder(tag);
        var storage = storageOf(tag);
        var m = setup && setup.construct ? setup.construct(storage) : new jsb.AssetsManager('', storage);
        m.setEventCallback(r.callback);
        if (setup && setup.handle !== undefined) m.setVersionCompareHandle(setup.handle);
        keep[tag] = m;
        var ok = m.loadLocalManifest(new jsb.Manifest(JSON.stringify({ version: local }), storage), storage);
        ok = m.loadRemoteManifest(new jsb.Manifest(JSON.stringify({ version: remote }), storage)) && ok;
        check(tag + ' loaded both manifests', ok);
        return r.events.length === 1 ? r.events[0].code : -1;
    }
    mark('quiet versions');
    [['1.10', '1.9', E.CURRENT], ['1.9', '1.10', E.NEWER], ['2', '2.0.0.0', E.CURRENT], ['2.0.0.0', '2', E.CURRENT],
     ['v1.0', '1.0', E.CURRENT], ['1.0', 'v1.0', E.NEWER], ['', '0', E.CURRENT], ['0', '', E.CURRENT],
     ['1.0', '1.0.1', E.NEWER]].forEach(function (c) {
        checkEq('local ' + show(c[0]) + ' against remote ' + show(c[1]), compared(c[0], c[1]), c[2]);
    });
    var handleCalls = [];
    checkEq('a handle returning "7" makes an older local current', compared('1.0', '2.0', {
        handle: function (a, b) { handleCalls.push([a, b, this instanceof jsb.AssetsManager]); return '7'; }
    }), E.CURRENT);
    checkEq('the handle gets the local version first, on the manager', JSON.stringify(handleCalls),
            '[["1.0","2.0",true]]');
    checkEq('a handle returning "-12" makes a newer local outdated', compared('2.0', '1.0', {
        handle: function () { return '-12'; }
    }), E.NEWER);
    checkEq('a handle given to the constructor', compared('2.0', '1.0', {
        construct: function (storage) { return new jsb.AssetsManager('', storage, function () { return -1; }); }
    }), E.NEWER);
    checkEq('a handle returning nothing gives 0', compared('1.0', '2.0', { handle: function () {} }), E.CURRENT);
    checkEq('a cleared handle compares natively again', compared('1.0', '2.0', { handle: null }), E.NEWER);
    mark('version compare that throws');
    checkEq('a handle that throws gives 0', compared('1.0', '2.0', {
        handle: function () { throw new Error('no comparison'); }
    }), E.CURRENT);
    mark('network');

    // ---- already current by the version file -----------------------------------------------------------------
    checkUpdateSteps('already current', 'current', 'cur', true, function (cur) {
        checkEq('current: milestones', cur.milestones(), '4');
        checkEq('current: only the version file was fetched', cur.progressIds(), '@version');
        checkEq('current: the event reaches its manager', cur.events[cur.events.length - 1].onManager, true);
        checkEq('current: state', keep.current.getState(), 13);
    });

    // ---- no version file: the manifest is fetched at once --------------------------------------------------
    checkUpdateSteps('no version url', 'noversion', 'cur', false, function (nov) {
        checkEq('no version url: milestones', nov.milestones(), '4');
        checkEq('no version url: only the manifest was fetched', nov.progressIds(), '@manifest');
    });

    // ---- a manifest that fails to download, then a check that starts over -------------------------------------
    var bad;
    checkUpdateSteps('failed manifest', 'bad', 'bad', true, function (r) {
        bad = r;
        checkEq('failed manifest: milestones', bad.milestones(), '1');
        var failed = bad.first(E.DOWNLOAD_FAILED);
        checkEq('failed manifest: code', failed && failed.code, 1);
        checkEq('failed manifest: id', failed && failed.id, '@manifest');
        check('failed manifest: a message', failed && failed.msg.length > 0, failed && failed.msg);
        checkEq('failed manifest: state after it', keep.bad.getState(), 14);
        // The manifest appears at the server; the next check fetches the version file again, then the manifest.
        fu.writeStringToFile(JSON.stringify({ version: '2.0', packageUrl: cdn + 'bad/files/', assets: {
            'x.txt': { md5: 'x', size: 1 } }, searchPaths: [] }), cfg.cdnFolder + '/bad/project.manifest');
        bad.events = [];
        checkForUpdate('bad', bad);
    });
    step('failed manifest retried', function () {
        checkEq('retried check: milestones', bad.milestones(), '3');
        checkEq('retried check: fetched the version file and the manifest again', bad.progressIds(),
                '@manifest,@version');
        checkEq('retried check: state', keep.bad.getState(), 10);
    });

    // ---- a newer version: every asset fetched, the compressed one extracted -----------------------------------
    var upd, verified = [], doneEvent = null;
    step('update', function () {
        upd = manager('new', 'new', true);
        var m = keep['new'];
        m.setMaxConcurrentTask(64);
        checkEq('setMaxConcurrentTask(64) on a running manager', m.getMaxConcurrentTask(), 64);
        m.setVerifyCallback(function (path, a) {
            verified.push([path, a, this instanceof jsb.AssetsManager]);
            return true;
        });
        upd.onEvent = function (e, ev) {
            if (ev.code !== E.DONE) return;
            doneEvent = e;
            ev.counts = JSON.stringify([e.getTotalFiles(), e.getDownloadedFiles(), e.getPercentByFile(),
                                        e.isResuming(), e.getTotalBytes() > 0]);
        };
        m.update();
        waitFor(function () { return upd.has(E.DONE) || upd.has(E.HAD_FAILURES); });
    });
    step('update checked', function () {
        var m = keep['new'];
        var storage = storageOf('new');
        checkEq('update: milestones', upd.milestones(), '3,6,6,6,8');
        checkEq('update: one ASSET_DONE per asset', upd.ids(E.ASSET_DONE), 'a.txt,pack.zip,sub/b.txt');
        var start = upd.first(E.PROGRESS, true);
        checkEq('update: the start message', start && start.msg, 'Start to update 3 files from remote package.');
        checkEq('update: the done event read the live manager', upd.first(E.DONE).counts,
                JSON.stringify([3, 3, 1, false, true]));
        checkEq('update: every event reached its manager', upd.events.every(function (e) { return e.onManager; }),
                true);
        [['project.manifest', null], ['version.manifest', null], ['a.txt', 'alpha'], ['sub/b.txt', 'beta'],
         ['pack/c.txt', 'gamma'], ['pack/d.txt', 'delta']].forEach(function (f) {
            check('update: storage holds ' + f[0], fu.isFileExist(storage + f[0]));
            if (f[1] !== null) checkEq('update: content of ' + f[0], fu.getStringFromFile(storage + f[0]), f[1]);
        });
        checkEq('update: the archive is gone', fu.isFileExist(storage + 'pack.zip'), false);
        checkEq('update: the temporary folder is gone', fu.isDirectoryExist(writable + 'hot-new_temp/'), false);
        checkEq('update: the search paths start with the storage folder', fu.getSearchPaths()[0], storage);
        checkEq('update: the local manifest is the new one', m.getLocalManifest().getVersion(), '2.0');
        checkEq('update: getLocalManifest twice is one object', m.getLocalManifest(), m.getLocalManifest());
        checkEq('update: its root is the storage folder', m.getLocalManifest().getManifestRoot(), storage);
        checkEq('update: state', m.getState(), 13);
        checkEq('update: files', JSON.stringify([m.getTotalFiles(), m.getDownloadedFiles()]), '[3,3]');
        checkEq('update: verified each asset once', verified.length, 3);
        var byPath = {};
        verified.forEach(function (v) { byPath[v[1].path] = v; });
        var a = byPath['a.txt'];
        check('update: verification got the downloaded file', a && a[0] === writable + 'hot-new_temp/a.txt', a && a[0]);
        checkEq('update: and the asset as a plain object', a && JSON.stringify(a[1]),
                '{"md5":"md5-a","path":"a.txt","compressed":false,"size":5,"downloadState":1}');
        checkEq('update: the compressed asset', byPath['pack.zip'] && byPath['pack.zip'][1].compressed, true);
        checkEq('update: verification ran on the manager', a && a[2], true);
    });

    // ---- a verification that answers nothing fails every asset; the failed ones are fetched again ----------
    var ver;
    step('verification failing', function () {
        ver = manager('verify', 'ver', true);
        keep.verify.setVerifyCallback(function () {});
        keep.verify.update();
        waitFor(function () { return ver.has(E.DONE) || ver.has(E.HAD_FAILURES); });
    });
    step('verification failing checked', function () {
        checkEq('verify: milestones', ver.milestones(), '3,7,7,9');
        checkEq('verify: both assets failed', ver.ids(E.ASSET_FAILED), 'v1.txt,v2.txt');
        ver.events.filter(function (e) { return e.code === E.ASSET_FAILED; }).forEach(function (e) {
            checkEq('verify: message of ' + e.id, e.msg, 'Asset file verification failed after downloaded');
        });
        checkEq('verify: state', keep.verify.getState(), 14);
        checkEq('verify: nothing installed', fu.isFileExist(storageOf('verify') + 'v1.txt'), false);
        ver.events = [];
        keep.verify.setVerifyCallback(function (path) { return fu.isFileExist(path) ? 1 : 0; });
        keep.verify.downloadFailedAssets();
        waitFor(function () { return ver.has(E.DONE) || ver.has(E.HAD_FAILURES); });
    });
    step('failed assets retried', function () {
        checkEq('retry: milestones', ver.milestones(), '6,6,8');
        checkEq('retry: the failed assets', ver.ids(E.ASSET_DONE), 'v1.txt,v2.txt');
        checkEq('retry: installed', fu.getStringFromFile(storageOf('verify') + 'v2.txt'), 'two');
    });

    // ---- cancelling a run: the transfer under way ends, the queued one never starts ----------------------------
    var can;
    step('cancel', function () {
        can = manager('cancel', 'slow', true);
        keep.cancel.setMaxConcurrentTask(1);
        can.onEvent = function (e, ev) {
            if (ev.code !== E.ASSET_DONE) return;
            this.cancelUpdate();
            this.cancelUpdate();
        };
        keep.cancel.update();
        waitFor(function () { return can.has(E.DONE) || can.has(E.HAD_FAILURES); });
    });
    step('cancel checked', function () {
        checkEq('cancel: milestones', can.milestones(), '3,6,9');
        checkEq('cancel: state', keep.cancel.getState(), 14);
        var done = can.ids(E.ASSET_DONE);
        checkEq('cancel: the other asset is not installed',
                fu.isFileExist(storageOf('cancel') + (done === 's1.bin' ? 's2.bin' : 's1.bin')), false);
        checkEq('cancel: files', JSON.stringify([keep.cancel.getTotalFiles(), keep.cancel.getDownloadedFiles()]),
                '[2,1]');
    });

    // ---- an event kept by script outlives its manager ------------------------------------------------------
    step('manager dropped', function () {
        check('the kept event reads its manager while it lives', doneEvent && doneEvent.getTotalFiles() === 3);
        delete keep['new'];
        upd = null;
        __jsb_gc__();
        waitFor(function () { __jsb_gc__(); return ++waitedTicks > 3; });
    });
    step('manager gone', function () {
        checkEq('the kept event has lost its manager', doneEvent.getAssetsManagerEx(), null);
        checkEq('and answers 0', JSON.stringify([doneEvent.getTotalFiles(), doneEvent.getDownloadedFiles(),
                                                 doneEvent.getPercent(), doneEvent.getPercentByFile(),
                                                 doneEvent.getTotalBytes(), doneEvent.getDownloadedBytes(),
                                                 doneEvent.isResuming()]),
                '[0,0,0,0,0,0,false]');
        checkEq('its own fields stay', JSON.stringify([doneEvent.getEventCode(), doneEvent.getAssetId()]), '[8,""]');
    });

    // ---- the game ends while a transfer is under way: the server holds it, the engine goes down around it ----
    var held, heldTicks = 0;
    step('exit with a transfer in flight', function () {
        held = manager('held', 'held', true);
        keep.held.update();
        waitFor(function () { return held.first(E.PROGRESS, true) !== null && ++heldTicks > 15; });
    });
    step('exit', function () {
        checkEq('held: downloading', keep.held.getState(), 11);
        console.log('EXIT WITH A TRANSFER IN FLIGHT');
    });
}

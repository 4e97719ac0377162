// The audio engine seen from script, on OpenAL's wave backend (the test puts an alsoft.conf beside the
// executable and the sound files under sounds/ before the run): ids, limits, profiles and their views, finish and
// preload callbacks, whole and streamed sounds, a looping stream, the PCM queries, bad calls and bad files, and at
// the end a tone whose recorded mix the test reads. With --hide the game only plays two looping sounds, one of
// them paused, while the test hides and shows its window; with --restart it restarts the virtual machine with
// callbacks and a stream in flight.
require('check.js');

var AE = jsb.AudioEngine;
var Profile = jsb.AudioProfile;
var SHORT = 'sounds/short.wav';   // 0.3 s mono
var LOOP = 'sounds/loop.wav';     // 0.2 s stereo, seamless
var WHOLE = 'sounds/whole.wav';   // 5.9 s stereo: decoded whole
var STREAM = 'sounds/stream.wav'; // 6.0 s stereo: streamed
var TONE = 'sounds/tone.wav';     // 0.4 s stereo, 440 Hz
var BAD = ['sounds/garbage.wav', 'sounds/empty.wav', 'sounds/truncated.wav', 'sounds/missing.wav'];

// The scheduler advances by each frame's measured work, not by the wall clock the sound plays by. Frames back to
// back, each filled with 2 ms of work, keep its timers (the audio update among them) to the wall clock.
jsb.setPreferredFramesPerSecond(1000000);
function frameWork() {
    var until = Date.now() + 2;
    while (Date.now() < until) { /* the frame's work */ }
}

// ---- steps run from the frame ticks: each returns true when it is done -----------------------------------------
var steps = [];
function now() { return Date.now() / 1000; }
function step(f) { steps.push(f); }
function run(f) { step(function () { f(); return true; }); }
function wait(seconds) {
    var until = null;
    step(function () {
        if (until === null) until = now() + seconds;
        return now() >= until;
    });
}
function waitUntil(what, condition, seconds) {
    var until = null;
    step(function () {
        if (until === null) until = now() + (seconds || 5);
        if (condition()) return true;
        if (now() < until) return false;
        check(what + ' within ' + (seconds || 5) + ' s', false);
        return true;
    });
}
window.gameTick = function () {
    frameWork();
    while (steps.length > 0) {
        if (!steps[0]()) return;
        steps.shift();
    }
};
function near(name, actual, expected, tolerance) {
    check(name, Math.abs(actual - expected) <= tolerance,
          'got ' + actual + ', expected ' + expected + ' +- ' + tolerance);
}
function preloaded(path) {
    var outcome = null;
    run(function () { AE.preload(path, function (ok) { outcome = ok; }); });
    waitUntil('preload of ' + path, function () { return outcome !== null; });
    run(function () { checkEq('preload of ' + path + ' succeeds', outcome, true); });
}

// ---- a restart with callbacks and a stream in flight: none of them reaches the next script context ----------------
function restartRun() {
    var ls = sys.localStorage;
    if (ls.getItem('audio-booted') !== '1') {
        ls.setItem('audio-booted', '1');
        console.log('AUDIO BOOT 1');
        AE.preload(WHOLE, function () { console.log('OLD PRELOAD CALLBACK'); });
        AE.setFinishCallback(AE.play2d(SHORT), function () { console.log('OLD FINISH CALLBACK'); });
        AE.setFinishCallback(AE.play2d(STREAM, true), function () { console.log('OLD FINISH CALLBACK'); });
        run(__restartVM);
        return;
    }
    console.log('AUDIO BOOT 2');
    checkEq('after the restart no instance is known', AE.getPlayingAudioCount(), 0);
    preloaded(SHORT);
    var ended = false;
    run(function () {
        var id = AE.play2d(SHORT);
        checkEq('the restarted engine counts ids from 0', id, 0);
        AE.setFinishCallback(id, function () { ended = true; });
    });
    waitUntil('the new context\'s finish callback', function () { return ended; });
    wait(0.3);
    run(finish);
}

// ---- the window hidden and shown by the test --------------------------------------------------------------------
if (jsb.process.argv.indexOf('--restart') >= 0) {
    restartRun();
} else if (jsb.process.argv.indexOf('--hide') >= 0) {
    var playing = -1, pausedByGame = -1, hidden = false, shown = false;
    window.addEventListener('pause', function () { hidden = true; });
    window.addEventListener('resume', function () { shown = true; });
    preloaded(LOOP);
    run(function () {
        playing = AE.play2d(LOOP, true);
        pausedByGame = AE.play2d(LOOP, true);
        AE.pause(pausedByGame);
        console.log('HIDE NOW');
    });
    waitUntil('the window hidden', function () { return hidden; }, 20);
    run(function () {
        checkEq('hidden: the playing instance is paused', AE.getState(playing), 2);
        checkEq('hidden: the instance the game paused stays paused', AE.getState(pausedByGame), 2);
        shown = false; // only a showing after the hiding counts
        console.log('HIDDEN SEEN');
    });
    waitUntil('the window shown', function () { return shown; }, 20);
    run(function () {
        checkEq('shown: the instance the hiding paused plays again', AE.getState(playing), 1);
        checkEq('shown: the instance the game paused is still paused', AE.getState(pausedByGame), 2);
    });
    run(finish);
} else {
    mainRun();
}

function mainRun() {
    // ---- the classes ---------------------------------------------------------------------------------------------
    checkEq('__isJSB on AudioEngine', AE.__isJSB, true);
    checkEq('__isJSB on AudioProfile', Profile.__isJSB, true);
    var statics = ['lazyInit', 'end', 'getDefaultProfile', 'play2d', 'setLoop', 'isLoop', 'setVolume',
                   'setVolumeFactor',
                   'getVolume', 'pause', 'pauseAll', 'resume', 'resumeAll', 'stop', 'stopAll', 'setCurrentTime',
                   'getCurrentTime', 'getDuration', 'getDurationFromFile', 'getState', 'setFinishCallback',
                   'getMaxAudioInstance', 'setMaxAudioInstance', 'uncache', 'uncacheAll', 'getProfile', 'preload',
                   'getPlayingAudioCount', 'setEnabled', 'isEnabled', 'getPCMHeader', 'getOriginalPCMBuffer'];
    checkEq('30 bound statics and 2 hand-written ones', statics.length, 32);
    statics.forEach(function (name) { checkEq(name + ' is a function', typeof AE[name], 'function'); });
    var own = Object.getOwnPropertyNames(AE).filter(function (n) {
        return ['length', 'name', 'prototype', 'arguments', 'caller', '__isJSB'].indexOf(n) < 0;
    });
    checkEq('and no other statics', own.sort().join(','), statics.slice().sort().join(','));
    checkEq('AudioProfile has its three accessors', Object.getOwnPropertyNames(Profile.prototype).filter(function (n) {
        return n !== 'constructor';
    }).join(','), 'name,maxInstances,minDelay');

    check('an AudioEngine instance can be made', new AE() instanceof AE);
    var fresh = new Profile(1, 'ignored');
    checkEq('a new profile has the empty name', fresh.name, '');
    checkEq('a new profile has no instance limit', fresh.maxInstances, 0);
    checkEq('a new profile has no delay', fresh.minDelay, 0);
    fresh.maxInstances = -1;
    checkEq('maxInstances is unsigned', fresh.maxInstances, 4294967295);
    fresh.minDelay = 0.25;
    checkEq('minDelay is a double', fresh.minDelay, 0.25);
    fresh.name = 42;
    checkEq('a number name is printed', fresh.name, '42');
    mark('profile name of an object');
    fresh.name = {};
    mark('quiet limits');

    checkEq('lazyInit', AE.lazyInit(), true);
    checkEq('enabled at start', AE.isEnabled(), true);
    checkEq('32 instances at most at start', AE.getMaxAudioInstance(), 32);
    checkEq('setMaxAudioInstance(0) refused', AE.setMaxAudioInstance(0), false);
    checkEq('setMaxAudioInstance(33) refused', AE.setMaxAudioInstance(33), false);
    checkEq('the limit is unchanged', AE.getMaxAudioInstance(), 32);
    checkEq('setMaxAudioInstance(32) accepted', AE.setMaxAudioInstance(32), true);

    preloaded(SHORT);
    preloaded(LOOP);

    // ---- ids and the instance limit --------------------------------------------------------------------------
    run(function () {
        checkEq('the first id', AE.play2d(SHORT), 0);
        checkEq('the second id', AE.play2d(SHORT, false), 1);
        checkEq('the third id', AE.play2d(SHORT, false, 0.5), 2);
        checkEq('three known instances', AE.getPlayingAudioCount(), 3);
        checkEq('a known instance plays', AE.getState(1), 1);
        AE.stopAll();
        checkEq('stopAll forgets them', AE.getPlayingAudioCount(), 0);
        checkEq('setMaxAudioInstance(1) accepted', AE.setMaxAudioInstance(1), true);
        check('one instance may start', AE.play2d(LOOP, true) >= 0);
        mark('instance limit');
        checkEq('a second is refused', AE.play2d(SHORT), -1);
        mark('after instance limit');
        AE.stopAll();
        AE.setMaxAudioInstance(32);
    });

    // ---- profiles: limits, views, the default profile -------------------------------------------------------
    var two = new Profile();
    two.name = 'two';
    two.maxInstances = 2;
    var gap = new Profile();
    gap.name = 'gap';
    gap.minDelay = 0.5;
    var gapStart = 0;
    run(function () {
        var a = AE.play2d(LOOP, true, 1, two);
        var b = AE.play2d(LOOP, true, 1, two);
        check('two starts with a profile of maxInstances 2', a >= 0 && b >= 0);
        mark('profile limit');
        checkEq('a third is refused', AE.play2d(LOOP, true, 1, two), -1);
        mark('after profile limit');
        var view = AE.getProfile(a);
        check('an instance\'s profile is a profile', view instanceof Profile);
        check('and not the script\'s own record', view !== two);
        checkEq('the view has the profile\'s name', view.name, 'two');
        checkEq('the view has its maxInstances', view.maxInstances, 2);
        checkEq('the same view by name', AE.getProfile('two'), view);
        checkEq('the same view for the other instance', AE.getProfile(b), view);
        checkEq('an unknown name has no profile', AE.getProfile('none'), null);
        checkEq('an unknown id has no profile', AE.getProfile(999), null);
        AE.stop(a);
        check('after a stop the next start succeeds', AE.play2d(LOOP, true, 1, two) >= 0);
        AE.stopAll();

        gapStart = now();
        check('the first start with minDelay 0.5 succeeds', AE.play2d(SHORT, false, 1, gap) >= 0);
        checkEq('the copied minDelay', AE.getProfile('gap').minDelay, 0.5);
    });
    wait(0.2);
    run(function () {
        mark('minimum delay');
        checkEq('a start 0.2 s later is refused', AE.play2d(SHORT, false, 1, gap), -1);
        mark('after minimum delay');
    });
    step(function () { return now() >= gapStart + 0.6; });
    run(function () {
        check('a start 0.6 s after the last one succeeds', AE.play2d(SHORT, false, 1, gap) >= 0);
        AE.stopAll();

        var d1 = AE.getDefaultProfile();
        check('the default profile is a profile', d1 instanceof Profile);
        checkEq('the same default profile again', AE.getDefaultProfile(), d1);
        checkEq('its name is empty', d1.name, '');
        d1.maxInstances = 1;
        check('a start without profile counts against it', AE.play2d(LOOP, true) >= 0);
        mark('default profile limit');
        checkEq('so a second one is refused', AE.play2d(LOOP, true), -1);
        checkEq('and so is one with the default profile itself', AE.play2d(LOOP, true, 1, d1), -1);
        mark('after default profile limit');
        d1.maxInstances = 0;
        check('no limit again', AE.play2d(LOOP, true) >= 0);
        AE.stopAll();
    });

    // ---- the finish callback --------------------------------------------------------------------------------
    var finished = [], started = 0, stoppedCalls = 0, clearedCalls = 0, throwingCalls = 0;
    run(function () {
        started = now();
        var id = AE.play2d(SHORT);
        AE.setFinishCallback(id, function (audioID, path) {
            finished.push({ id: audioID, path: path, state: AE.getState(audioID), at: now(), expected: id });
        });
        var stopped = AE.play2d(SHORT);
        AE.setFinishCallback(stopped, function () { stoppedCalls++; });
        AE.stop(stopped);
        checkEq('a stopped instance is forgotten at once', AE.getState(stopped), -1);
        var cleared = AE.play2d(SHORT);
        AE.setFinishCallback(cleared, function () { clearedCalls++; });
        AE.setFinishCallback(cleared, null);
        AE.setFinishCallback(12345, function () { clearedCalls++; }); // an unknown id stores nothing
        mark('finish callback of a number');
        AE.setFinishCallback(cleared, 5);
        mark('a finish callback that throws');
        AE.setFinishCallback(AE.play2d(SHORT), function () { throwingCalls++; throw new Error('thrown at the end'); });
    });
    waitUntil('the finish callback', function () { return finished.length > 0; });
    wait(0.4);
    run(function () {
        mark('after a finish callback that throws');
        checkEq('a callback that threw was called once', throwingCalls, 1);
        checkEq('the finish callback ran once', finished.length, 1);
        var f = finished[0];
        checkEq('it gets the instance\'s id', f.id, f.expected);
        checkEq('and the path as given to play2d', f.path, SHORT);
        checkEq('getState inside it', f.state, -1);
        // The source stops 0.3 s after the start, give or take the mixer's period; the update that sees it runs
        // every 0.05 s, from frames about 4 ms apart.
        var late = f.at - started - 0.3;
        check('within 0.05 s of the end', late >= -0.03 && late <= 0.05 + 0.03, 'late by ' + late + ' s');
        checkEq('no finish callback after stop', stoppedCalls, 0);
        checkEq('no finish callback after null, none for an unknown id', clearedCalls, 0);
        checkEq('no instance left', AE.getPlayingAudioCount(), 0);
    });

    // ---- the switches, loops, volumes and uncaching ---------------------------------------------------------
    var uncachedCalls = 0;
    run(function () {
        var a = AE.play2d(LOOP, true), b = AE.play2d(LOOP, true, 0.8);
        checkEq('isLoop of a looping start', AE.isLoop(a), true);
        AE.setLoop(a, false);
        checkEq('setLoop', AE.isLoop(a), false);
        AE.setLoop(a, true);
        near('getVolume gives the instance\'s own volume', AE.getVolume(b), 0.8, 1e-6);
        AE.setVolumeFactor(0.5);
        near('also under a volume factor', AE.getVolume(b), 0.8, 1e-6);
        AE.setVolumeFactor(1);
        AE.setVolume(b, -0.2);
        checkEq('setVolume clamps', AE.getVolume(b), 0);
        AE.pauseAll();
        check('pauseAll', AE.getState(a) === 2 && AE.getState(b) === 2);
        AE.resume(b);
        check('resume of one', AE.getState(a) === 2 && AE.getState(b) === 1);
        AE.resumeAll();
        check('resumeAll', AE.getState(a) === 1 && AE.getState(b) === 1);
        AE.setLoop(a, false); // it would end within 0.2 s
        AE.setFinishCallback(a, function () { uncachedCalls++; });
        AE.uncache(LOOP);
        check('uncache forgets the file\'s instances', AE.getState(a) === -1 && AE.getState(b) === -1);
        AE.setEnabled(false);
        checkEq('disabled', AE.isEnabled(), false);
        checkEq('a disabled engine plays nothing', AE.play2d(SHORT), -1);
        var disabledOutcome = null;
        AE.preload(SHORT, function (ok) { disabledOutcome = ok; });
        checkEq('and preloads nothing', disabledOutcome, false);
        AE.setEnabled(true);
        check('enabled again', AE.isEnabled() && AE.play2d(SHORT) >= 0);
        AE.uncacheAll();
        checkEq('uncacheAll forgets every instance', AE.getPlayingAudioCount(), 0);
    });
    preloaded(LOOP);
    preloaded(SHORT);
    wait(0.3);
    run(function () { checkEq('an uncached instance never finishes', uncachedCalls, 0); });

    // ---- preload callbacks and bad files --------------------------------------------------------------------
    run(function () {
        var atOnce = null;
        AE.preload(SHORT, function (ok) { atOnce = ok; });
        checkEq('a ready file calls back before preload returns', atOnce, true);
        AE.preload(SHORT);
        var missing = null;
        AE.preload(BAD[3], function (ok) { missing = ok; });
        checkEq('a missing file calls back false at once', missing, false);
    });
    var badOutcomes = {};
    var badIds = [];
    run(function () {
        mark('bad files');
        BAD.forEach(function (path) {
            AE.preload(path, function (ok) { badOutcomes[path] = ok; });
            badIds.push(AE.play2d(path));
        });
    });
    waitUntil('the bad files\' outcomes', function () {
        return BAD.every(function (path) { return path in badOutcomes; });
    });
    wait(0.2); // the next audio update removes what failed to decode
    run(function () {
        mark('after bad files');
        BAD.forEach(function (path, i) {
            checkEq('preload of ' + path + ' fails', badOutcomes[path], false);
            checkEq('its instance is gone', AE.getState(badIds[i]), -1);
        });
        checkEq('a missing file gets no id', badIds[3], -1);
        checkEq('no instance left after the bad files', AE.getPlayingAudioCount(), 0);
    });

    // ---- whole and streamed sounds --------------------------------------------------------------------------
    // A streamed sound plays the three 0.1 s buffers it queued before it goes on from the new time.
    [[WHOLE, 5.9, 5.6, 0.3], [STREAM, 6.0, 5.7, 0.6]].forEach(function (c) {
        var path = c[0], seconds = c[1], seekTo = c[2], expected = c[3];
        var endedAt = 0, seekAt = 0, id = -1;
        preloaded(path);
        run(function () {
            near(path + ' getDurationFromFile', AE.getDurationFromFile(path), seconds, 1e-5);
            id = AE.play2d(path);
            near(path + ' getDuration', AE.getDuration(id), seconds, 1e-5);
            AE.setFinishCallback(id, function () { endedAt = now(); });
            seekAt = now();
            checkEq(path + ' setCurrentTime', AE.setCurrentTime(id, seekTo), true);
        });
        waitUntil(path + ' to end', function () { return endedAt > 0; });
        run(function () { near(path + ' ends ' + expected + ' s after the seek', endedAt - seekAt, expected, 0.1); });
    });
    run(function () {
        var samples = AE.getOriginalPCMBuffer(WHOLE, 1);
        check('the whole file\'s channel is an ArrayBuffer', samples instanceof ArrayBuffer);
        checkEq('of 2 bytes per frame', samples.byteLength, Math.round(5.9 * 44100) * 2);
    });

    // ---- a looping stream wraps ---------------------------------------------------------------------------
    var loopID = -1, loopFinished = 0, latest = 0, wrapped = false, loopUntil = 0;
    run(function () {
        loopID = AE.play2d(STREAM, true);
        AE.setFinishCallback(loopID, function () { loopFinished++; });
        checkEq('isLoop', AE.isLoop(loopID), true);
        checkEq('seek near the end', AE.setCurrentTime(loopID, 5.4), true);
        loopUntil = now() + 1.6;
    });
    step(function () {
        var time = AE.getCurrentTime(loopID);
        wrapped = wrapped || (latest > 5.8 && time < 0.5);
        latest = time;
        return now() >= loopUntil;
    });
    run(function () {
        check('the stream\'s time passes the end and starts again', wrapped, 'last time ' + latest);
        checkEq('the looping stream still plays', AE.getState(loopID), 1);
        checkEq('and never finished', loopFinished, 0);
        AE.stop(loopID);
    });

    // ---- the PCM queries ----------------------------------------------------------------------------------
    run(function () {
        var header = AE.getPCMHeader(SHORT);
        checkEq('the header\'s key order', Object.keys(header).join(','),
                'totalFrames,sampleRate,bytesPerFrame,channelCount,audioFormat');
        checkEq('totalFrames', header.totalFrames, 13230);
        checkEq('sampleRate', header.sampleRate, 44100);
        checkEq('bytesPerFrame', header.bytesPerFrame, 2);
        checkEq('channelCount', header.channelCount, 1);
        checkEq('audioFormat', header.audioFormat, 3);
        checkEq('a new object per call', AE.getPCMHeader(SHORT) !== header, true);
        var none = AE.getPCMHeader(123);
        checkEq('the header of the missing file "123"', JSON.stringify(none),
                '{"totalFrames":0,"sampleRate":0,"bytesPerFrame":0,"channelCount":0,"audioFormat":0}');
        checkEq('a boolean path reads the file "true"', JSON.stringify(AE.getPCMHeader(true)), JSON.stringify(none));
        var mono = AE.getOriginalPCMBuffer(SHORT, 0);
        checkEq('channel 0 of the mono file', mono.byteLength, 13230 * 2);
        var first = new Int16Array(mono, 0, 4);
        checkEq('its samples start at 0', first[0], 0);
        check('and rise', first[1] > 0 && first[2] > first[1]);
        mark('channel 1 of a mono file');
        var empty = AE.getOriginalPCMBuffer(SHORT, 1);
        mark('after channel 1 of a mono file');
        check('is an empty ArrayBuffer', empty instanceof ArrayBuffer && empty.byteLength === 0);
        mark('getOriginalPCMBuffer with a URL alone');
        checkEq('gives undefined', AE.getOriginalPCMBuffer(SHORT), undefined);
        mark('getPCMHeader of an object');
        checkEq('gives undefined too', AE.getPCMHeader({}), undefined);
    });

    // ---- bad calls ------------------------------------------------------------------------------------------
    run(function () {
        mark('play2d with five arguments');
        checkEq('play2d with five arguments gives undefined', AE.play2d(SHORT, false, 1, null, 5), undefined);
        mark('play2d without arguments');
        AE.play2d();
        mark('play2d of an object path');
        AE.play2d({}, true);
        mark('play2d with a foreign profile');
        AE.play2d(SHORT, false, 1, new jsb.Vec3(1, 2, 3));
        mark('setLoop with one argument');
        AE.setLoop(1);
        mark('getProfile of a boolean');
        AE.getProfile(true);
        mark('quiet calls');
        checkEq('play2d of undefined plays nothing', AE.play2d(undefined), -1);
        checkEq('play2d with a null profile', AE.play2d(SHORT, false, 1, null) >= 0, true);
        checkEq('getVolume of the clamped volume', AE.getVolume(AE.play2d(SHORT, false, 1.5)), 1);
        checkEq('unknown ids: getState', AE.getState(4321), -1);
        checkEq('unknown ids: getDuration', AE.getDuration(4321), -1);
        checkEq('unknown ids: getCurrentTime', AE.getCurrentTime(4321), 0);
        checkEq('unknown ids: setCurrentTime', AE.setCurrentTime(4321, 1), false);
        AE.stopAll();
        mark('after quiet calls');
    });

    // ---- end, from a finish callback: views of the default profile lose their record ----------------------
    var view = null, endedInCallback = false, otherFinished = 0;
    run(function () {
        view = AE.getDefaultProfile();
        view.maxInstances = 3;
        AE.setFinishCallback(AE.play2d(SHORT), function () { AE.end(); endedInCallback = true; });
        AE.setFinishCallback(AE.play2d(SHORT), function () { otherFinished++; });
    });
    waitUntil('the finish callback that ends the engine', function () { return endedInCallback; });
    wait(0.2);
    run(function () {
        checkEq('the instance ending with it never called back', otherFinished, 0);
        checkEq('no instance is known after end', AE.getPlayingAudioCount(), 0);
        mark('a view after end');
        checkEq('a view of the deleted default profile reads nothing', view.maxInstances, undefined);
        view.maxInstances = 7;
        view.name = 'gone';
        checkEq('and writes nothing', view.name, undefined);
        mark('after a view after end');
        var again = AE.getDefaultProfile();
        check('a new default profile is another object', again !== view && again instanceof Profile);
        checkEq('with no limit', again.maxInstances, 0);
        checkEq('the profile table kept its profiles', AE.getProfile('two').maxInstances, 2);
    });

    // ---- the mix: a new device after end, so the recording holds this tone alone ---------------------------
    var toneEnded = false;
    preloaded(TONE);
    run(function () {
        var id = AE.play2d(TONE, false, 0.5);
        checkEq('after end the ids start at 0 again', id, 0);
        AE.setFinishCallback(id, function () { toneEnded = true; });
    });
    waitUntil('the tone to end', function () { return toneEnded; });
    wait(0.1);
    run(finish);
}

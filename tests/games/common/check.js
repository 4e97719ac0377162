// Check helpers shared by the test games: each check prints one line the native test reads.
var checkCounts = { ok: 0, bad: 0 };
function show(v) {
    try { return typeof v === 'string' ? JSON.stringify(v) : String(v); } catch (e) { return '?'; }
}
function check(name, condition, detail) {
    if (condition) {
        checkCounts.ok++;
        console.log('CHECK ok ' + name);
    } else {
        checkCounts.bad++;
        console.log('CHECK FAIL ' + name + (detail !== undefined ? ': ' + show(detail) : ''));
    }
}
function checkEq(name, actual, expected) {
    check(name, actual === expected, 'got ' + show(actual) + ', expected ' + show(expected));
}
// Marks where a native call with bad input happens, so that the test can find its messages after it.
function mark(name) { console.log('MARK ' + name); }
function finish() {
    console.log('CHECKS DONE ' + checkCounts.ok + ' ok, ' + checkCounts.bad + ' bad');
    __exit();
}
// The game window as { handle, width, height }, its size rounded to pixels; without one (no X server), null after
// the line "NO WINDOW" and finish().
function gameWindowOrFinish() {
    var handle = jsb.window.windowHandle;
    if (!handle) {
        console.log('NO WINDOW');
        finish();
        return null;
    }
    return { handle: handle, width: Math.round(jsb.window.innerWidth), height: Math.round(jsb.window.innerHeight) };
}
// Each [name, call] of `entries` after a mark of its name: the call throws nothing and gives undefined.
function checkEachGivesUndefined(entries) {
    entries.forEach(function (entry) {
        mark(entry[0]);
        var threw = false, result;
        try { result = entry[1](); } catch (e) { threw = true; }
        check(entry[0] + ' gives undefined', !threw && result === undefined, threw ? 'threw' : result);
    });
}
// Calls the members `names` of `proto` on `receiver`, each after a line "CALL <label> <name>": a method with the
// first 0, 1, ... all of `args` (so that one count reaches the receiver's test whatever the member's count), a
// getter, a setter with 'x'. Gives how many of the calls threw.
function callEachMember(proto, names, receiver, label, args) {
    var threw = 0;
    names.forEach(function (name) {
        var d = Object.getOwnPropertyDescriptor(proto, name);
        var calls = [];
        if (typeof d.value === 'function') {
            args.concat([null]).forEach(function (unused, count) {
                calls.push(function () { d.value.apply(receiver, args.slice(0, count)); });
            });
        }
        if (d.get) calls.push(function () { d.get.call(receiver); });
        if (d.set) calls.push(function () { d.set.call(receiver, 'x'); });
        calls.forEach(function (call) {
            console.log('CALL ' + label + ' ' + name);
            try { call(); } catch (e) { ++threw; }
        });
    });
    return threw;
}

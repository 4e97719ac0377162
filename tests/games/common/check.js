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

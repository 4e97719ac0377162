// sys.localStorage: the first run writes and checks, the second run (a new process) finds what the first kept.
require('check.js');

var phase = '';
jsb.process.argv.forEach(function (a) { var m = /^--phase=([\w-]+)$/.exec(a); if (m) phase = m[1]; });
var ls = sys.localStorage;

if (phase === 'write') {
    ls.clear();
    checkEq('length after clear', ls.length, 0);
    checkEq('a key never set', ls.getItem('never'), null);
    ls.setItem('a', 1);
    checkEq('a number value comes back as text', ls.getItem('a'), '1');
    ls.setItem('u', undefined);
    checkEq('undefined is stored as its text', ls.getItem('u'), 'undefined');
    ls.setItem('t', true);
    checkEq('true is stored as its text', ls.getItem('t'), 'true');
    ls.setItem(null, 'empty key');
    checkEq('undefined as key reads the empty key', ls.getItem(undefined), 'empty key');
    ls.setItem('o', { toString: function () { return 'obj'; } });
    checkEq('an object value is stored in its text form', ls.getItem('o'), 'obj');
    ls.setItem("quote's \"key\"; DROP TABLE data; --", 'v');
    checkEq('a key with quotes is only a key', ls.getItem("quote's \"key\"; DROP TABLE data; --"), 'v');
    checkEq('length counts the keys', ls.length, 6);
    checkEq('key 0 in insertion order', ls.key(0), 'a');
    checkEq('key at the length', ls.key(ls.length), '');
    mark('negative key');
    checkEq('key -1', ls.key(-1), '');
    ls.removeItem('u');
    checkEq('removed key', ls.getItem('u'), null);
    mark('bad input');
    checkEq('getItem of a boolean key', ls.getItem(true), undefined);
    mark('getItem without arguments');
    checkEq('getItem without arguments', ls.getItem(), undefined);
    mark('setItem with one argument');
    checkEq('setItem with one argument', ls.setItem('x'), undefined);
    mark('clear with an argument');
    checkEq('clear with an argument', ls.clear(1), undefined);
    mark('bad input done');
    checkEq('clear with an argument clears nothing', ls.length, 5);
    ls.setItem('persist', 'kept \u00e9 across runs');
    ls.setItem('toRemove', 'x');
    ls.removeItem('toRemove');
} else if (phase === 'read') {
    checkEq('a value kept by the previous process', ls.getItem('persist'), 'kept \u00e9 across runs');
    checkEq('a value the test wrote into the database', ls.getItem('from-sqlite'), 'written outside');
    checkEq('a removed key stays removed', ls.getItem('toRemove'), null);
    checkEq('length across runs', ls.length, 7);
} else if (phase === 'strings' || phase === 'strings-read') {
    // Whole strings: a zero character is part of a key or value; an unpaired surrogate is stored as U+FFFD.
    var cases = [
        // name, key, value, key to read back with, value read back
        ['a zero inside a key', 'a\0b', 'after the zero', 'a\0b', 'after the zero'],
        ['a zero inside a value', 'zero value', 'x\0y', 'zero value', 'x\0y'],
        ['only zeros', '\0', '\0\0', '\0', '\0\0'],
        ['a zero at the end of a key', 'b\0', 'two', 'b\0', 'two'],
        ['a lone high surrogate in a value', 'lone', 'a\ud800b', 'lone', 'a\ufffdb'],
        ['a lone low surrogate in a value', 'low', '\udc00', 'low', '\ufffd'],
        ['a surrogate pair in a value', 'pair', '\ud83d\ude00', 'pair', '\ud83d\ude00'],
        ['a pair in the wrong order', 'reversed', '\ude00\ud83d', 'reversed', '\ufffd\ufffd'],
        ['a lone surrogate in a key', 'k\ud800', 'v', 'k\ufffd', 'v'],
    ];
    if (phase === 'strings') {
        ls.clear();
        ls.setItem('a', 'prefix');
        ls.setItem('b', 'prefix');
        cases.forEach(function (c) { ls.setItem(c[1], c[2]); });
    }
    cases.forEach(function (c) { checkEq(c[0], ls.getItem(c[3]), c[4]); });
    checkEq('a key cut at its zero would have replaced "a"', ls.getItem('a'), 'prefix');
    checkEq('nor "b"', ls.getItem('b'), 'prefix');
    checkEq('every key is its own', ls.length, cases.length + 2);
    var keys = [];
    for (var i = 0; i < ls.length; ++i) keys.push(ls.key(i));
    check('key() gives a key with a zero whole', keys.indexOf('a\0b') >= 0 && keys.indexOf('b\0') >= 0, keys);
} else if (phase === 'visible') {
    // A change reaches the database after its frame, where another process sees it while this one runs on;
    // the test says so through the file "seen".
    ls.setItem('while running', 'seen by another process');
    var files = jsb.FileUtils.getInstance();
    var frames = 0;
    window.gameTick = function () {
        if (files.isFileExist(files.getWritablePath() + 'seen')) {
            check('another process saw the change while the game ran', true);
            finish();
        } else if (++frames > 1800) {
            check('another process saw the change while the game ran', false);
            finish();
        }
    };
} else {
    check('a phase was given', false, phase);
}
if (phase !== 'visible') finish();

// sys.localStorage: the first run writes and checks, the second run (a new process) finds what the first kept.
require('check.js');

var phase = '';
jsb.process.argv.forEach(function (a) { var m = /^--phase=(\w+)$/.exec(a); if (m) phase = m[1]; });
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
} else {
    check('a phase was given', false, phase);
}
finish();

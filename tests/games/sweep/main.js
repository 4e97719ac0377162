// Calls every native member the scripts can reach: the namespaces, their classes with their statics, prototype
// methods and accessors, the namespace functions and the engine's globals, as they are registered at the time
// of the run (a unit registered later is swept the day it registers). Each is called with receivers of other
// classes, plain objects, a throwing proxy and undefined, and with a table of bad values at zero to three
// arguments; constructors with and without `new`, through `C.call(instance)` and with another `new.target`.
// Script exceptions are caught: the game passes when the process survives and ends by itself. Progress lines
// ("SWEEP <member>") name the member being called, so that a crash or a hang points at it; the last line gives
// the number of members called.
require('check.js');

// The game's own names stay off the global object, which is swept.
(function () {
var say = console.log.bind(console);
var exitGame = __exit;
var hasNative = __isObjectValid;

// Members that may legitimately block, end the process, restart the script engine or leave the game's
// surroundings: named here, never called, and reported with their reason.
var SKIPPED = {
    '__exit': 'ends the process',
    '__close': 'closes the window: audio stops, timers are dropped and the scripts get the close event',
    '__restartVM': 'restarts the script engine under the sweep',
    'jsb.openURL': 'hands the address to the desktop opener',
    'jsb.showInputBox': 'opens the text-input box over the window, which waits for the player',
    'jsb.ISystemWindow#closeWindow': 'asks the window system to close the window, as __close does',
};

// Members whose effect outlasts the call and would change how the rest of the run goes (the frame rate, where
// files are looked up: a 10 MB resource root makes every later lookup walk megabytes): put back after them.
var files = jsb.FileUtils.getInstance();
var filesState = {
    root: files.getDefaultResourceRootPath(),
    searchPaths: files.getOriginalSearchPaths(),
    writable: files.getWritablePath(),
};
function restoreFiles() {
    files.setDefaultResourceRootPath(filesState.root);
    files.setSearchPaths(filesState.searchPaths);
    files.setWritablePath(filesState.writable);
}
var RESTORE = {
    'jsb.setPreferredFramesPerSecond': function () { jsb.setPreferredFramesPerSecond(60); },
    'jsb.FileUtils#setDefaultResourceRootPath': restoreFiles,
    'jsb.FileUtils#setSearchPaths': restoreFiles,
    'jsb.FileUtils#addSearchPath': restoreFiles,
    'jsb.FileUtils#setWritablePath': restoreFiles,
};

// The language's own globals and V8's: not the engine's to sweep.
var BUILTINS = ['Object', 'Function', 'Array', 'Number', 'parseFloat', 'parseInt', 'Infinity', 'NaN', 'undefined',
    'Boolean', 'String', 'Symbol', 'Date', 'Promise', 'RegExp', 'Error', 'AggregateError', 'EvalError', 'RangeError',
    'ReferenceError', 'SyntaxError', 'TypeError', 'URIError', 'globalThis', 'JSON', 'Math', 'Intl', 'ArrayBuffer',
    'Uint8Array', 'Int8Array', 'Uint16Array', 'Int16Array', 'Uint32Array', 'Int32Array', 'Float32Array',
    'Float64Array', 'Uint8ClampedArray', 'BigUint64Array', 'BigInt64Array', 'DataView', 'Map', 'BigInt', 'Set',
    'WeakMap', 'WeakSet', 'Proxy', 'Reflect', 'FinalizationRegistry', 'WeakRef', 'decodeURI', 'decodeURIComponent',
    'encodeURI', 'encodeURIComponent', 'escape', 'unescape', 'eval', 'isFinite', 'isNaN', 'SharedArrayBuffer',
    'Atomics', 'WebAssembly', '__jsb_gc__'];
var NAMESPACES = ['jsb', 'gfx', 'nr', 'ns', 'render', 'n2d', 'middleware', 'spine', 'dragonBones', 'sys'];
// Own properties of every function that are no members.
var FUNCTION_OWN = ['length', 'name', 'prototype', 'arguments', 'caller', '__isJSB'];

// ---- the walk ---------------------------------------------------------------------------------------------------

function isNative(f) {
    try {
        return typeof f === 'function' && /\{\s*\[native code\]\s*\}$/.test(Function.prototype.toString.call(f));
    } catch (e) {
        return false;
    }
}
// A class: marked by the kit, or a function whose prototype has members of its own.
function isClass(f) {
    if (f.__isJSB === true) return true;
    var proto = f.prototype;
    return !!proto && Object.getOwnPropertyNames(proto).some(function (n) { return n !== 'constructor'; });
}

var members = [];   // { path, kind: 'function' | 'class' | 'method' | 'accessor', fn, get, set, home, cls }
var classes = [];   // { path, ctor, proto }
var seenFunctions = new Set();
var seenObjects = new Set();
var accessorNames = new Set();
var skippedFound = {};

function addMember(m) {
    if (Object.prototype.hasOwnProperty.call(SKIPPED, m.path)) {
        skippedFound[m.path] = true;
        return;
    }
    members.push(m);
}

function addAccessor(path, name, d, home, cls) {
    var get = isNative(d.get) ? d.get : undefined;
    var set = isNative(d.set) ? d.set : undefined;
    if (!get && !set) return;
    accessorNames.add(name);
    addMember({ path: path, kind: 'accessor', get: get, set: set, home: home, cls: cls });
}

function addClass(C, path, depth) {
    seenFunctions.add(C);
    var cls = { path: path, ctor: C, proto: C.prototype };
    classes.push(cls);
    addMember({ path: path, kind: 'class', fn: C, cls: cls });
    Object.getOwnPropertyNames(C).forEach(function (name) {
        if (FUNCTION_OWN.indexOf(name) >= 0) return;
        var d = Object.getOwnPropertyDescriptor(C, name);
        if (d.get || d.set) return addAccessor(path + '.' + name, name, d, C, null);
        visitValue(d.value, path + '.' + name, C, depth + 1);
    });
    var proto = C.prototype;
    if (!proto || seenObjects.has(proto)) return;
    seenObjects.add(proto);
    Object.getOwnPropertyNames(proto).forEach(function (name) {
        if (name === 'constructor') return;
        var d = Object.getOwnPropertyDescriptor(proto, name);
        if (d.get || d.set) return addAccessor(path + '#' + name, name, d, null, cls);
        if (isNative(d.value) && !seenFunctions.has(d.value)) {
            seenFunctions.add(d.value);
            addMember({ path: path + '#' + name, kind: 'method', fn: d.value, cls: cls });
        }
    });
}

function visitValue(v, path, home, depth) {
    if (typeof v === 'function') {
        if (!isNative(v) || seenFunctions.has(v)) return;
        if (isClass(v)) return addClass(v, path, depth);
        seenFunctions.add(v);
        addMember({ path: path, kind: 'function', fn: v, home: home });
    } else if (v && typeof v === 'object' && !Array.isArray(v) && !ArrayBuffer.isView(v) && depth < 4) {
        walkObject(v, path, depth);
    }
}

function walkObject(object, prefix, depth) {
    if (seenObjects.has(object)) return;
    seenObjects.add(object);
    Object.getOwnPropertyNames(object).forEach(function (name) {
        if (depth === 0 && BUILTINS.indexOf(name) >= 0) return;
        var path = prefix ? prefix + '.' + name : name;
        var d = Object.getOwnPropertyDescriptor(object, name);
        if (d.get || d.set) return addAccessor(path, name, d, object, null);
        visitValue(d.value, path, object, depth + 1);
    });
}

// The namespaces first, in their registration order, then whatever else the engine put on the global object.
var counts = {};
NAMESPACES.forEach(function (name) {
    var before = members.length;
    var space = globalThis[name];
    check('namespace ' + name + ' is an object', space !== null && typeof space === 'object');
    if (space && typeof space === 'object') walkObject(space, name, 1);
    counts[name] = members.length - before;
});
var beforeGlobals = members.length;
walkObject(globalThis, '', 0);
counts['global'] = members.length - beforeGlobals;
Object.keys(SKIPPED).forEach(function (path) {
    check('skipped member ' + path + ' is registered', skippedFound[path] === true);
    say('SKIP ' + path + ': ' + SKIPPED[path]);
});
Object.keys(counts).forEach(function (name) { say('SWEEP FOUND ' + name + ': ' + counts[name] + ' members'); });

// ---- instances: receivers of their own class and of others -----------------------------------------------------

var protoClass = new Map();
classes.forEach(function (c) { if (c.proto) protoClass.set(c.proto, c); });
var pool = [];                 // every instance with a native object kept, in the order found
var poolCount = new Map();     // class -> instances kept
var POOL_PER_CLASS = 2;

// The nearest class of an object, or null (proxies and plain objects have none).
function classOf(o) {
    for (var p = Object.getPrototypeOf(o); p; p = Object.getPrototypeOf(p)) {
        var c = protoClass.get(p);
        if (c) return c;
    }
    return null;
}
function harvest(value) {
    try {
        if (!value || typeof value !== 'object' || value === PROXY) return;
        if (Array.isArray(value)) {
            for (var i = 0; i < value.length && i < 4; ++i) harvest(value[i]);
            return;
        }
        var c = classOf(value);
        if (!c || pool.indexOf(value) >= 0 || !hasNative(value)) return;
        var n = poolCount.get(c) || 0;
        if (n >= POOL_PER_CLASS) return;
        poolCount.set(c, n + 1);
        pool.push(value);
    } catch (e) {
        // a value whose prototype cannot be read is no instance
    }
}
function ownInstances(cls) {
    return pool.filter(function (o) { return cls.proto.isPrototypeOf(o); });
}
// Instances of classes other than `cls`, a different pair for each member.
function foreignInstances(cls, index) {
    var others = cls ? pool.filter(function (o) { return !cls.proto.isPrototypeOf(o); }) : pool;
    if (others.length === 0) return [];
    var a = others[index % others.length];
    var b = others[(index * 7 + 3) % others.length];
    return a === b ? [a] : [a, b];
}

// ---- bad values ---------------------------------------------------------------------------------------------

var PROXY;
function thrower(what) { return function () { throw new Error('sweep: ' + what + ' throws'); }; }
(function () {
    var handler = {};
    ['get', 'set', 'has', 'ownKeys', 'getOwnPropertyDescriptor', 'defineProperty', 'deleteProperty',
     'getPrototypeOf', 'setPrototypeOf', 'isExtensible', 'preventExtensions', 'apply', 'construct'].forEach(
        function (trap) { handler[trap] = thrower('the proxy trap ' + trap); });
    // A function target: callable as well, so that it passes for a callback and throws when called.
    PROXY = new Proxy(function () {}, handler);
})();

var memory = new WebAssembly.Memory({ initial: 1 });
var detachedBuffer = memory.buffer;
var detachedView = new Uint8Array(detachedBuffer, 8, 16);
memory.grow(1); // the old buffer is detached
check('the buffer is detached', detachedBuffer.byteLength === 0 && detachedView.length === 0);

// Every property name a conversion might read throws: the accessor names found, the usual record fields and
// indices, and the conversions to primitives.
var THROWING = {};
['x', 'y', 'z', 'w', 'r', 'g', 'b', 'a', 'width', 'height', 'length', 'type', 'name', 'data', 'buffer', 'byteLength',
 'n', 'd', 'center', 'halfExtents', 'planes', 'vertices', 'm00', 'm01', 'm15', '_mode', '_knots', '0', '1', '2', '3',
 'valueOf', 'toString', 'toJSON'].forEach(function (n) { accessorNames.add(n); });
accessorNames.forEach(function (n) {
    Object.defineProperty(THROWING, n, { get: thrower('the getter ' + n), enumerable: true, configurable: true });
});
Object.defineProperty(THROWING, Symbol.toPrimitive, { get: thrower('Symbol.toPrimitive') });

var BIG = 'x'.repeat(10 * 1024 * 1024);
// An array that claims the largest length and holds nothing.
var HOLLOW = [];
HOLLOW.length = 4294967295;

var VALUES = [
    undefined, null, NaN, -1, Math.pow(2, 53), 1e300, Symbol('sweep'), -(2n ** 70n) - 3n, detachedBuffer,
    detachedView, PROXY, THROWING, { a: 1, b: 'two', c: [3] }, [NaN, null, PROXY, -1, 'text'], HOLLOW,
    '', 'a\u0000\uD800', Object.create(null),
    'an instance of another class', // replaced per member
];
var FOREIGN_SLOT = VALUES.length - 1;

// The argument lists of one member: none, then each value alone, first of two and second of three.
function argumentLists(values) {
    var lists = [[]];
    var n = values.length;
    for (var i = 0; i < n; ++i) {
        lists.push([values[i]]);
        lists.push([values[i], values[(i + 1) % n]]);
        lists.push([values[(i + 2) % n], values[i], values[(i + 5) % n]]);
    }
    return lists;
}

// ---- calling --------------------------------------------------------------------------------------------------

var calls = 0, thrown = 0, called = 0;
function attempt(f) {
    ++calls;
    try {
        harvest(f());
    } catch (e) {
        ++thrown;
    }
}

function valuesFor(m, index) {
    var values = VALUES.slice();
    var foreign = foreignInstances(m.cls, index);
    values[FOREIGN_SLOT] = foreign.length ? foreign[0] : {};
    return values;
}

function otherReceivers(m, index, own) {
    var list = own.slice(1);
    if (m.cls && m.cls.proto) list.push(m.cls.proto);
    list = list.concat(foreignInstances(m.cls, index));
    list.push({}, PROXY, undefined, 7);
    return list;
}

function sweepCallable(m, index) {
    var values = valuesFor(m, index);
    var own = m.kind === 'method' ? ownInstances(m.cls) : [m.home];
    var self = own.length ? own[0] : m.cls.proto;
    var fn = m.fn;
    argumentLists(values).forEach(function (args) { attempt(function () { return fn.apply(self, args); }); });
    attempt(function () { return fn.call(self, BIG); });
    otherReceivers(m, index, own).forEach(function (r, k) {
        attempt(function () { return fn.call(r); });
        attempt(function () { return fn.call(r, values[(index + k) % values.length]); });
    });
    if (m.kind === 'function') attempt(function () { return new fn(); });
}

function sweepAccessor(m, index) {
    var values = valuesFor(m, index);
    var own = m.cls ? ownInstances(m.cls) : [m.home];
    var self = own.length ? own[0] : m.cls.proto;
    var receivers = [self].concat(otherReceivers(m, index, own));
    if (m.get) {
        var get = m.get;
        receivers.forEach(function (r) { attempt(function () { return get.call(r); }); });
    }
    if (m.set) {
        var set = m.set;
        values.forEach(function (v) { attempt(function () { return set.call(self, v); }); });
        attempt(function () { return set.call(self, BIG); });
        attempt(function () { return set.call(self); });
        attempt(function () { return set.call(self, values[index % values.length], -1); });
        attempt(function () { return set.call(self, NaN, null, PROXY); });
        receivers.slice(1).forEach(function (r, k) {
            attempt(function () { return set.call(r, values[(index + k) % values.length]); });
        });
    }
}

function sweepClass(m, index) {
    var C = m.fn;
    var values = valuesFor(m, index);
    argumentLists(values).forEach(function (args) {
        attempt(function () { return Reflect.construct(C, args); });
    });
    attempt(function () { return new C(BIG); });
    attempt(function () { return C(); });
    values.forEach(function (v) { attempt(function () { return C(v); }); });
    var own = ownInstances(m.cls);
    own.concat(foreignInstances(m.cls, index), [{}, PROXY, undefined]).forEach(function (r, k) {
        attempt(function () { return C.call(r); });
        attempt(function () { return C.call(r, values[(index + k) % values.length]); });
    });
    // Another new.target: a plain function's, another class's and a subclass's.
    attempt(function () { return Reflect.construct(C, [], function () {}); });
    var other = classes[(index + 1) % classes.length];
    if (other && other.ctor !== C) attempt(function () { return Reflect.construct(C, [], other.ctor); });
    attempt(function () {
        class Sub extends C {}
        return new Sub();
    });
}

var times = [];
function sweepMember(m, index) {
    say('SWEEP ' + m.path);
    var t0 = Date.now();
    if (m.kind === 'accessor') sweepAccessor(m, index);
    else if (m.kind === 'class') sweepClass(m, index);
    else sweepCallable(m, index);
    ++called;
    times.push([Date.now() - t0, m.path]);
    if (RESTORE[m.path]) RESTORE[m.path]();
}

// Afterwards every method and getter once more on an instance of its own class, without arguments: what the
// sweep stored (callbacks that throw, odd sizes, detached memory) is used now.
function callAgain() {
    say('SWEEP AGAIN: every method and getter once more');
    members.forEach(function (m) {
        if (m.kind !== 'method' && !(m.kind === 'accessor' && m.get)) return;
        var own = m.cls ? ownInstances(m.cls) : [m.home];
        if (!own.length) return;
        var f = m.kind === 'method' ? m.fn : m.get;
        attempt(function () { return f.call(own[0]); });
    });
}

// Instances to start from: each class made without arguments, and what its statics give without arguments.
classes.forEach(function (c) {
    try { harvest(new c.ctor()); } catch (e) { /* not constructible without arguments */ }
});
members.forEach(function (m) {
    if (m.kind === 'function' && m.home && typeof m.home === 'function' && m.home.__isJSB) {
        try { harvest(m.fn.call(m.home)); } catch (e) { /* counted in the sweep */ }
    }
});
say('SWEEP INSTANCES ' + pool.length + ' of ' + poolCount.size + ' classes');

// ---- the run: a slice of members per frame, so that the engine's frame work runs between them --------------

var next = 0;
var afterTicks = 0;
var SLICE_MILLISECONDS = 40;
window.gameTick = function () {
    if (next < members.length) {
        var until = Date.now() + SLICE_MILLISECONDS;
        while (next < members.length && Date.now() < until) {
            sweepMember(members[next], next);
            ++next;
        }
        if (next === members.length) {
            callAgain();
            say('SWEEP CALLS ' + calls + ', ' + thrown + ' threw');
            times.sort(function (a, b) { return b[0] - a[0]; });
            say('SWEEP SLOWEST ' + times.slice(0, 8).map(function (t) { return t[1] + ' ' + t[0] + ' ms'; }).join(', '));
        }
        return;
    }
    // Afterwards: collections and a few frames for what the calls queued (reads, releases, callbacks).
    jsb.garbageCollect();
    if (++afterTicks < 5) return;
    window.gameTick = function () {};
    afterChecks();
    say('CHECKS DONE ' + checkCounts.ok + ' ok, ' + checkCounts.bad + ' bad');
    say('SWEEP CALLED ' + called + ' MEMBERS');
    exitGame();
};

// The engine still works after the sweep.
function afterChecks() {
    var v = new jsb.Vec3(1, 2, 3);
    checkEq('a new Vec3 holds its values', JSON.stringify(Array.prototype.slice.call(new Float32Array(v.underlyingData()))),
            '[1,2,3]');
    check('the file utilities still answer', files.isAbsolutePath('/a') === true && files === jsb.FileUtils.getInstance());
    checkEq('every member was called', called, members.length);
}
})();

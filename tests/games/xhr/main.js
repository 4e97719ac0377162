// XMLHttpRequest from script against the test's server (server.js, written by the native test, gives its base URL
// and a loopback port nothing listens on). Steps run one after another from the frame loop; each one that calls
// members with bad input is marked, so that the native test can read its lines.
require('check.js');
require('server.js');

// The handlers a request that loads calls, in order.
var LOAD = 'readystatechange,loadstart,readystatechange,load,loadend';
var HANDLERS = ['onloadstart', 'onload', 'onloadend', 'onreadystatechange', 'onabort', 'onerror', 'ontimeout'];

// A request object whose handlers record their order (and time); `ended` gets it at load-end.
function recorded(ended) {
    var x = new jsb.XMLHttpRequest();
    x.events = [];
    x.times = {};
    x.started = Date.now();
    HANDLERS.forEach(function (h) {
        x[h] = function () {
            check(h + ' is called on its object', this === x);
            x.events.push(h.slice(2));
            x.times[h.slice(2)] = Date.now() - x.started;
            if (h === 'onloadend' && ended) ended(x);
        };
    });
    return x;
}

// The server's echo: "method:<m>", "body:<b>", then one "h:<name>: <value>" line per request header as sent.
function echoOf(x) {
    var out = { headers: [] };
    x.responseText.split('\n').forEach(function (line) {
        if (line.indexOf('method:') === 0) out.method = line.slice(7);
        else if (line.indexOf('body:') === 0) out.body = line.slice(5);
        else if (line.indexOf('h:') === 0) out.headers.push(line.slice(2));
    });
    return out;
}

var steps = [];
function step(name, fn) { steps.push({ name: name, fn: fn }); }
var current = null;
var frame = 0;

window.gameTick = function () {
    ++frame;
    if (current && current.done) current = null;
    if (current && frame - current.frame > 60 * 20) {
        check(current.name + ' ends in time', false);
        current = null;
    }
    if (current) {
        if (current.tick) current.tick();
        // The scheduler advances by the frame's smoothed work time: a frame whose work fills it keeps the
        // scheduler's time in step with the wall clock.
        if (current.fillFrames) for (var end = Date.now() + 17; Date.now() < end;) {}
        return;
    }
    var next = steps.shift();
    if (!next) {
        // The game ends with a request still in flight: its result must reach nothing once the engine is gone.
        var last = new jsb.XMLHttpRequest();
        last.onloadend = function () { check('no handler runs after the end', false); };
        last.open('GET', serverBase + '/stall');
        last.send();
        finish();
        return;
    }
    current = { name: next.name, frame: frame, done: false, tick: null };
    var running = current;
    mark(next.name);
    next.fn(function () { running.done = true; }, running);
};

// ---- methods, headers, status texts ---------------------------------------------------------------------------

step('methods', function (done) {
    var methods = ['GET', 'POST', 'PUT', 'DELETE', 'HEAD', 'PATCH'];
    var left = methods.length;
    methods.forEach(function (m) {
        var x = recorded(function () {
            checkEq(m + ' status', x.status, 200);
            checkEq(m + ' handlers', x.events.join(','), LOAD);
            if (m !== 'HEAD') {
                var echo = echoOf(x);
                checkEq(m + ' reaches the server as ' + m, echo.method, m);
                checkEq(m + ' body goes out only for POST, PUT and PATCH', echo.body,
                        m === 'POST' || m === 'PUT' || m === 'PATCH' ? 'data' : '');
            } else {
                checkEq('HEAD has no body', x.responseText, '');
            }
            if (--left === 0) done();
        });
        checkEq(m + ' open', x.open(m, serverBase + '/echo?method=' + m), true);
        checkEq(m + ' readyState after open', x.readyState, 1);
        x.send('data');
    });
});

step('unknown method', function (done) {
    var x = recorded(function () {
        checkEq('Get handlers', x.events.join(','), 'readystatechange,loadstart,error,loadend');
        checkEq('Get status', x.status, 0);
        checkEq('Get leaves the object opened', x.readyState, 1);
        var log = recorded(function () {
            check('Get made no transfer', log.responseText.indexOf('/echo?method=Get') < 0, log.responseText);
            check('the log holds the earlier requests', log.responseText.indexOf('/echo?method=PATCH') >= 0);
            done();
        });
        log.open('GET', serverBase + '/log');
        log.send();
    });
    checkEq('Get open', x.open('Get', serverBase + '/echo?method=Get'), true);
    x.send();
});

step('request headers', function (done) {
    var x = recorded(function () {
        var headers = echoOf(x).headers;
        check('X: 1,2 is one line', headers.indexOf('X: 1,2') >= 0, headers.join('|'));
        check('x is an entry of its own', headers.indexOf('x: 3') >= 0, headers.join('|'));
        checkEq('X is sent once', headers.filter(function (h) { return h.indexOf('X:') === 0; }).length, 1);
        done();
    });
    x.open('GET', serverBase + '/echo');
    x.setRequestHeader('X', '1');
    x.setRequestHeader('X', 2);
    x.setRequestHeader('x', '3');
    x.send();
});

step('response headers', function (done) {
    var x = recorded(function () {
        checkEq('by lower-case name, the later replacing', x.getResponseHeader('content-type'), 'text/html');
        checkEq('the name is found in any case', x.getResponseHeader('Content-Type'), 'text/html');
        checkEq('the value after ": "', x.getResponseHeader('X-Extra'), 'a b');
        checkEq('a missing header is empty', x.getResponseHeader('x-none'), '');
        var all = x.getAllResponseHeaders();
        checkEq('one content-type entry', all.split('content-type: ').length - 1, 1);
        check('all headers in lower case', all.indexOf('content-type: text/html\n') >= 0 &&
              all.indexOf('x-extra: a b\n') >= 0 && all.indexOf('Content-Type') < 0, all);
        checkEq('__mimeType from the header', x.__mimeType, 'text/html');
        x.overrideMimeType('text/x-custom');
        checkEq('__mimeType overridden', x.__mimeType, 'text/x-custom');
        x.overrideMimeType(5);
        checkEq('a number does not override', x.__mimeType, 'text/x-custom');
        done();
    });
    checkEq('__mimeType before any response', x.__mimeType, 'text');
    x.open('GET', serverBase + '/headers');
    x.send();
});

// Each [step, URL, what its checks are called, the handlers in order, status, statusText, body] of a GET that ends
// with a status; a body of null is not checked.
[['status text of a bare 200', serverBase + '/bare200', 'bare 200', LOAD, 200, 'OK', null],
 ['status text of a bare 299', serverBase + '/bare299', 'bare 299', LOAD, 299, '', null],
 ['a 404', serverBase + '/missing', '404', LOAD, 404, 'Not Found', 'missing'],
 ['a closed port', 'http://127.0.0.1:' + closedPort + '/', 'closed port', 'readystatechange,loadstart,error,loadend',
  0, '', null]].forEach(function (c) {
    step(c[0], function (done) {
        var x = recorded(function () {
            checkEq(c[2] + ' handlers', x.events.join(','), c[3]);
            checkEq(c[2] + ' status', x.status, c[4]);
            checkEq(c[2] + ' statusText', x.statusText, c[5]);
            if (c[6] !== null) checkEq(c[2] + ' body', x.responseText, c[6]);
            done();
        });
        x.open('GET', c[1]);
        x.send();
    });
});

// ---- time-outs ----------------------------------------------------------------------------------------------

step('timeout values', function (done) {
    var x = new jsb.XMLHttpRequest();
    checkEq('a new object reads 10000', x.timeout, 10000);
    x.timeout = 1234;
    checkEq('a set value reads plus 2000', x.timeout, 3234);
    x.timeout = 0;
    checkEq('0 reads 2000', x.timeout, 2000);
    mark('a timeout too small');
    x.timeout = 10;
    checkEq('10 reads 2010', x.timeout, 2010);
    mark('quiet timeouts');
    x.timeout = 50;
    x.timeout = '2000';
    checkEq('a numeric text is read as a number', x.timeout, 4000);
    done();
});

step('a timeout', function (done, running) {
    running.fillFrames = true;
    var x = recorded(function () {
        checkEq('timeout handlers', x.events.join(','), 'readystatechange,loadstart,timeout,loadend');
        var t = x.times.timeout, e = x.times.loadend;
        check('ontimeout near 1 s', t >= 900 && t <= 1700, t);
        check('onloadend near 3 s', e >= 2800 && e <= 4500, e);
        checkEq('readyState after the timer', x.readyState, 0);
        done();
    });
    x.timeout = 1000;
    x.open('GET', serverBase + '/stall');
    x.started = Date.now();
    x.send();
});

// ---- response types and bodies -------------------------------------------------------------------------------

step('response types', function (done) {
    var x = new jsb.XMLHttpRequest();
    checkEq('responseType starts as text', x.responseType, 'text');
    [['arraybuffer', 'arraybuffer'], ['json', 'json'], ['blob', undefined], ['document', undefined],
     ['text', 'text']].forEach(function (t) {
        x.responseType = t[0];
        checkEq('responseType ' + t[0] + ' reads back', x.responseType, t[1]);
    });
    checkEq('responseXML', x.responseXML, null);
    checkEq('withCredentials', x.withCredentials, undefined);
    check('withCredentials has no setter', !Object.getOwnPropertyDescriptor(jsb.XMLHttpRequest.prototype, 'withCredentials').set);
    mark('response type not supported');
    x.responseType = 'bogus';
    checkEq('an unknown type keeps the old one', x.responseType, 'text');
    mark('response type of a number');
    x.responseType = 5;
    checkEq('a number keeps the old one', x.responseType, 'text');
    mark('quiet types');
    done();
});

// A GET of serverBase + `path` with the response type `type` (the default one when null); `before`, when given, is
// [check, value]: the response read before completion is checked against the value. `ended` gets it at load-end.
function getAs(type, path, before, ended) {
    var x = recorded(ended);
    if (type !== null) x.responseType = type;
    x.open('GET', serverBase + path);
    if (before) checkEq(before[0], x.response, before[1]);
    x.send();
}

step('array buffer response', function (done) {
    getAs('arraybuffer', '/bytes', ['null before completion', null], function (x) {
        var a = x.response, b = x.response;
        check('an ArrayBuffer', a instanceof ArrayBuffer);
        checkEq('its bytes', Array.prototype.join.call(new Uint8Array(a)), '0,1,2,255,128');
        check('a new buffer on every read', a !== b);
        checkEq('responseText stays empty', x.responseText, '');
        done();
    });
});

step('json responses', function (done) {
    getAs('json', '/json', ['json null before completion', null], function (x) {
        var v = x.response;
        checkEq('json parsed', v && v.a, 1);
        checkEq('json nested', v && v.b.join(','), '2,3');
        checkEq('json keeps the text', x.responseText, '{"a":1,"b":[2,3]}');
        check('a new object on every read', x.response !== v);
        getAs('json', '/badjson', null, function (bad) {
            checkEq('bad json gives null', bad.response, null);
            done();
        });
    });
});

step('text response', function (done) {
    getAs(null, '/text', ['text response before completion', ''], function (x) {
        checkEq('text response is responseText', x.response, x.responseText);
        checkEq('text response body', x.response, 'OK-body');
        done();
    });
});

step('blob and document responses', function (done) {
    getAs('blob', '/text', ['blob before completion is null', null], function (blob) {
        mark('blob response');
        checkEq('blob response fails', blob.response, undefined);
        getAs('document', '/text', null, function (doc) {
            mark('document response');
            checkEq('document response fails', doc.response, undefined);
            mark('quiet after document');
            done();
        });
    });
});

step('bodies', function (done) {
    var bodies = [
        ['a typed array', new Uint8Array([65, 66, 67]), 'ABC'],
        ['a view into a buffer', new Uint8Array(new Uint8Array([88, 65, 66, 89]).buffer, 1, 2), 'AB'],
        ['an array buffer', new Uint8Array([104, 105]).buffer, 'hi'],
        ['a string', 'text body', 'text body'],
        ['null', null, ''],
    ];
    var left = bodies.length;
    bodies.forEach(function (b) {
        var x = recorded(function () {
            checkEq('body of ' + b[0], echoOf(x).body, b[2]);
            if (--left === 0) done();
        });
        x.open('POST', serverBase + '/echo');
        x.send(b[1]);
    });
});

step('bad bodies', function (done) {
    var x = recorded();
    x.open('POST', serverBase + '/echo?bad-body');
    [['a number body', 5], ['a boolean body', true], ['an object body', {}]].forEach(function (b) {
        mark(b[0]);
        x.send(b[1]);
        checkEq(b[0] + ' sends nothing', x.events.join(','), 'readystatechange');
        checkEq(b[0] + ' keeps the ready state', x.readyState, 1);
    });
    mark('quiet after bad bodies');
    var log = recorded(function () {
        check('no bad body reached the server', log.responseText.indexOf('bad-body') < 0, log.responseText);
        done();
    });
    log.open('GET', serverBase + '/log');
    log.send();
});

// ---- argument errors and states -----------------------------------------------------------------------------

step('argument errors', function (done) {
    var x = new jsb.XMLHttpRequest();
    mark('open with one argument');
    checkEq('open with one argument fails', x.open('GET'), undefined);
    mark('open of a number method');
    x.open(1, serverBase + '/');
    mark('open of an object URL');
    x.open('GET', {});
    checkEq('failed opens leave it unsent', x.readyState, 0);
    mark('setRequestHeader with one argument');
    x.setRequestHeader('a');
    mark('setRequestHeader of an object name');
    x.setRequestHeader({}, 'v');
    mark('setRequestHeader of an object value');
    x.setRequestHeader('n', {});
    mark('getResponseHeader without arguments');
    x.getResponseHeader();
    mark('getResponseHeader of an object');
    x.getResponseHeader({});
    mark('a member on a foreign receiver');
    jsb.XMLHttpRequest.prototype.open.call(new jsb.Vec3(1, 2, 3), 'GET', '/');
    mark('quiet members');
    checkEq('open with extra arguments', x.open('GET', serverBase + '/text', true), true);
    checkEq('open again before completion', x.open('GET', serverBase + '/text'), false);
    x.abort();
    x.abort(1, 2);
    checkEq('abort before send changes nothing', x.readyState, 1);
    checkEq('getAllResponseHeaders with an argument', x.getAllResponseHeaders(7), '');
    var bare = Object.create(jsb.XMLHttpRequest.prototype);
    checkEq('a member of an object without native object does nothing', bare.open('GET', '/'), undefined);
    checkEq('a getter of an object without native object', bare.readyState, undefined);
    done();
});

step('states', function (done) {
    var x = recorded(function () {
        checkEq('open on a completed object', x.open('GET', serverBase + '/text'), false);
        x.events = [];
        x.onloadend = function () { x.events.push('loadend'); };
        x.abort();
        checkEq('abort after completion', x.events.join(','), 'abort,loadend');
        checkEq('abort leaves it unsent', x.readyState, 0);
        checkEq('open after abort', x.open('GET', serverBase + '/text'), true);
        x.events = [];
        x.onloadend = function () {
            x.events.push('loadend');
            checkEq('abort in flight', x.events.join(','), 'loadstart,readystatechange,abort,loadend');
            checkEq('load-end of an abort sees the done state', x.readyState, 4);
        };
        x.send();
        x.abort();
        checkEq('abort in flight leaves it unsent', x.readyState, 0);
        checkEq('abort in flight ends once', x.events.join(','), 'loadstart,readystatechange,abort,loadend');
        done();
    });
    x.open('GET', serverBase + '/text');
    x.send();
    x.send();
    checkEq('a second send while in flight is ignored', x.events.join(','), 'readystatechange,loadstart');
});

step('handlers read at event time', function (done) {
    var x = new jsb.XMLHttpRequest();
    var seen = [];
    x.onload = function () { seen.push('first'); };
    x.open('GET', serverBase + '/text');
    x.send();
    x.onload = function () { seen.push('replaced'); };
    x.onreadystatechange = 'not a function';
    x.onloadend = function () {
        checkEq('the handler set after send is the one called', seen.join(','), 'replaced');
        done();
    };
});

// ---- lifetime -----------------------------------------------------------------------------------------------

var weakSupported = typeof WeakRef === 'function';
check('WeakRef is available', weakSupported);

// Runs `probe` on later frames, with collections in between, until it answers true or `frames` have passed.
function laterFrames(running, frames, probe, done) {
    var count = 0;
    running.tick = function () {
        __jsb_gc__();
        if (probe(count) || ++count >= frames) {
            running.tick = null;
            done(count < frames);
        }
    };
}

step('an object in flight survives collection', function (done, running) {
    var state = { loadend: false, survivedGc: 0 };
    var control, inFlight;
    (function () {
        control = new WeakRef({ plain: true });
        var x = new jsb.XMLHttpRequest();
        x.onloadend = function () {
            state.loadend = true;
            checkEq('the dropped object still loads', this.responseText, 'slow-body');
        };
        x.open('GET', serverBase + '/slow');
        x.send();
        inFlight = new WeakRef(x);
    })();
    laterFrames(running, 60 * 8, function (frameCount) {
        if (!state.loadend) {
            if (inFlight.deref()) state.survivedGc = frameCount;
            return false;
        }
        return !inFlight.deref() && !control.deref();
    }, function (settled) {
        check('the object was collected after onloadend', settled);
        check('it lived through collections while in flight', state.loadend && state.survivedGc > 2, state.survivedGc);
        done();
    });
});

step('a timed-out object stays until its late result', function (done, running) {
    var state = { timeout: false, loadend: false, rootedAfterTimeout: false };
    var ref;
    (function () {
        var x = new jsb.XMLHttpRequest();
        x.timeout = 100;
        x.ontimeout = function () { state.timeout = true; };
        x.onloadend = function () { state.loadend = true; };
        x.open('GET', serverBase + '/slow');
        x.send();
        ref = new WeakRef(x);
    })();
    laterFrames(running, 60 * 8, function () {
        if (state.timeout && !state.loadend && ref.deref()) state.rootedAfterTimeout = true;
        return state.loadend && !ref.deref();
    }, function (settled) {
        check('a timed-out object lives until onloadend and is collected after', settled && state.rootedAfterTimeout);
        done();
    });
});

step('send without open is refused', function (done, running) {
    var started = false;
    var ref;
    (function () {
        var x = new jsb.XMLHttpRequest();
        x.onloadstart = function () { started = true; };
        x.send();
        checkEq('no loadstart for a send without open', started, false);
        checkEq('still unsent', x.readyState, 0);
        ref = new WeakRef(x);
    })();
    laterFrames(running, 120, function () { return !ref.deref(); }, function (settled) {
        check('an object sent without open is collected', settled);
        done();
    });
});

// Runs before main.js: gives the game a browser-like surface over the engine's `jsb` hooks.
(function () {
    var g = globalThis;
    g.window = g.window || g;
    var listeners = {};

    // window.addEventListener for the engine's input and window events.
    g.window.addEventListener = function (type, fn) {
        (listeners[type] = listeners[type] || []).push(fn);
    };
    g.window.removeEventListener = function (type, fn) {
        var list = listeners[type];
        if (list) {
            var i = list.indexOf(fn);
            if (i >= 0) list.splice(i, 1);
        }
    };
    function emit(type) {
        return function () {
            var list = (listeners[type] || []).slice();
            for (var i = 0; i < list.length; ++i) list[i].apply(null, arguments);
        };
    }

    var hooks = {
        onKeyDown: 'keydown', onKeyUp: 'keyup',
        onMouseDown: 'mousedown', onMouseUp: 'mouseup', onMouseMove: 'mousemove', onMouseWheel: 'wheel',
        onTouchStart: 'touchstart', onTouchMove: 'touchmove', onTouchEnd: 'touchend', onTouchCancel: 'touchcancel',
        onResize: 'resize', onClose: 'close', onPause: 'pause', onResume: 'resume',
    };
    for (var hook in hooks) jsb[hook] = emit(hooks[hook]);

    var size = (jsb.window || {});
    g.window.innerWidth = size.innerWidth || 0;
    g.window.innerHeight = size.innerHeight || 0;
    g.window.addEventListener('resize', function (e) {
        g.window.innerWidth = e.width;
        g.window.innerHeight = e.height;
    });
    g.window.__adapterLoaded = true;
    console.log('web-adapter ready (' + g.window.innerWidth + ' x ' + g.window.innerHeight + ')');
})();

// The text-input box driven by a native test with xdotool: each scenario (--scenario=NAME) shows boxes, prints
// what onTextInput reports, and prints STEP lines the test waits for before it types or clicks.
var scenario = '';
jsb.process.argv.forEach(function (a) { var m = /^--scenario=([\w-]+)$/.exec(a); if (m) scenario = m[1]; });

function box(extra) {
    var options = { defaultValue: '', maxLength: 100, multiple: false, originX: 10, originY: 0, width: 200,
                    height: 40, fontSize: 20, fontColor: 0x000000, backgroundColor: 0xFFFFFF };
    for (var key in extra) options[key] = extra[key];
    return options;
}
function codePoints(text) {
    var out = [];
    for (var i = 0; i < text.length; i++) {
        var cp = text.codePointAt(i);
        if (cp > 0xFFFF) i++;
        out.push(cp.toString(16));
    }
    return out.join(' ');
}

var completed = 0;
// What each scenario does on a report, after the report is printed.
var onReport = {
    single: function (name) { if (name === 'complete') finishScenario(); },
    move: function (name, text) {
        if (name === 'input' && text === 'xy') {
            jsb.showInputBox(box({ defaultValue: 'z', originX: 40, originY: 200, height: 30 }));
            console.log('STEP moved');
        }
        if (name === 'complete') finishScenario();
    },
    max: function (name) { if (name === 'complete') finishScenario(); },
    wide: function (name, text) {
        if (name === 'complete') {
            console.log('CODEPOINTS ' + codePoints(text));
            finishScenario();
        }
    },
    password: function (name) {
        if (name !== 'complete') return;
        completed++;
        if (completed === 1) {
            jsb.showInputBox(box({}));
            console.log('STEP plain');
        } else {
            finishScenario();
        }
    },
    multi: function (name) { if (name === 'complete') finishScenario(); }
};
var start = {
    single: function () { jsb.showInputBox(box({})); },
    move: function () { jsb.showInputBox(box({ defaultValue: 'x', originX: 20, originY: 100, height: 30 })); },
    max: function () { jsb.showInputBox(box({ maxLength: 3 })); },
    wide: function () { jsb.showInputBox(box({})); },
    password: function () { jsb.showInputBox(box({ inputType: 'password' })); },
    multi: function () { jsb.showInputBox(box({ multiple: true, height: 80 })); }
};

jsb.onTextInput = function (name, text) {
    'use strict';
    console.log('TEXT ' + name + ' ' + JSON.stringify(text) + (this === undefined ? '' : ' with a this'));
    onReport[scenario](name, text);
};
function finishScenario() {
    // Hiding when no box is shown does nothing.
    jsb.hideInputBox();
    console.log('SCENARIO DONE');
}

var ticks = 0;
window.gameTick = function () {
    ticks++;
    if (ticks === 5) {
        start[scenario]();
        console.log('STEP shown');
    }
};
jsb.onMouseDown = function (e) { console.log('MOUSE DOWN ' + e.button); };
jsb.onKeyDown = function (e) { console.log('GAME KEY ' + e.keyCode); if (e.keyCode === 27) __exit(); };

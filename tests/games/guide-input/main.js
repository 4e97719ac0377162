// Input: the script adapter (jsb-adapter/web-adapter.js) turns the engine's input into browser-like events on
// window. Key codes are those of the browser's keyCode (65 is A, 27 is Escape, 37 to 40 the arrows).
const ESCAPE = 27;
const held = new Set();

window.addEventListener('keydown', (e) => {
    if (!e.repeat) held.add(e.keyCode);
    if (e.keyCode === ESCAPE) __exit();
});
window.addEventListener('keyup', (e) => held.delete(e.keyCode));
window.addEventListener('mousedown', (e) => console.log('button ' + e.button + ' down at ' + e.x + ', ' + e.y));
window.addEventListener('mouseup', (e) => console.log('button ' + e.button + ' up'));
window.addEventListener('mousemove', (e) => { /* e.x, e.y, and e.xDelta, e.yDelta since the last move */ });
window.addEventListener('wheel', (e) => console.log('wheel ' + e.wheelDeltaY));
window.addEventListener('touchstart', (touches) => console.log(touches.length + ' touch(es)'));
// The window: a new size (pass it on to root.resize, see engine.followWindowSize) and the close button.
window.addEventListener('resize', (e) => console.log('now ' + e.width + ' x ' + e.height));
window.addEventListener('close', () => __exit());

// Without a display no input arrives; this example ends by itself after a few frames.
let frames = 0;
window.gameTick = () => {
    if (held.size > 0) console.log('holding ' + [...held].join(', '));
    if (++frames === 10) {
        console.log('listening for ' + window.innerWidth + ' x ' + window.innerHeight + ' window input');
        __exit();
    }
};

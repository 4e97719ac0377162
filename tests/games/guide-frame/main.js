// How a frame is driven: the engine paces the loop, calls gameTick with the milliseconds since the start, and a
// game that draws lets the root draw at the end of its tick (engine.run does that for you).
const FRAMES_PER_SECOND = 30;
const SECONDS = 1;

jsb.setPreferredFramesPerSecond(FRAMES_PER_SECOND); // 60 unless a game asks otherwise

let frames = 0;
let previous = null;
let longest = 0;
window.gameTick = (ms) => {
    const dt = previous === null ? 0 : ms - previous; // the time since the previous frame
    previous = ms;
    longest = Math.max(longest, dt);
    frames++;
    // ... move things by dt, then draw: root.frameMove(dt / 1000, frames) ...
    if (ms >= SECONDS * 1000) {
        console.log(frames + ' frames in ' + ms + ' ms, the longest ' + longest + ' ms');
        __exit();
    }
};

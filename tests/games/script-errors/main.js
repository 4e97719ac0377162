// What the log shows for script errors: one at the top level of main.js (the script stops there, the game runs
// on with what it set up before) and one in a frame (that frame's tick stops, the next tick comes).
let frames = 0;
window.gameTick = () => {
    frames++;
    if (frames === 2) missingInATick();
    if (frames === 4) {
        console.log('ran on to frame ' + frames);
        __exit();
    }
};
console.log('before the error');
missingAtTopLevel();
console.log('never printed');

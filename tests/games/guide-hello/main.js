// The smallest game: the engine runs main.js once, then calls window.gameTick every frame until the game ends.
const args = jsb.process.argv; // [the executable, the arguments after it ...]
console.log('hello from ' + args[0].split('/').pop() + ' with ' + (args.length - 1) + ' argument(s)');

let frames = 0;
window.gameTick = (ms) => {
    frames++;
    if (frames === 1) console.log('the first frame came ' + ms + ' ms after the start');
    if (frames === 3) {
        console.log('three frames drawn: goodbye');
        __exit(); // ends the process with status 0
    }
};

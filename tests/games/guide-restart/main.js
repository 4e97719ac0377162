// Reloading: __restartVM() ends this script context at the end of the frame and starts the game again from
// jsb-adapter/ and main.js as they are on disk now, in the same process and window. A game under development
// binds it to a key (F5 here) and reloads after each edit.
const F5 = 116;
window.addEventListener('keydown', (e) => {
    if (e.keyCode === F5) __restartVM();
});

// The local store survives the restart: this example restarts itself once to show it.
const store = sys.localStorage;
const boot = Number(store.getItem('boot') || 0) + 1;
store.setItem('boot', boot);
console.log('boot ' + boot);

let frames = 0;
window.gameTick = () => {
    if (++frames < 5) return;
    if (boot === 1) {
        __restartVM();
    } else {
        store.removeItem('boot');
        console.log('restarted once: done');
        __exit();
    }
};

// Audio: sounds are files of the game folder (WAV, Ogg Vorbis, MP3), played through OpenAL.
const AE = jsb.AudioEngine;
const CLICK = 'sounds/click.wav'; // the sample game's click
const VOLUME = 0.8;

// preload decodes the file on a worker and answers on a later frame; play2d without it decodes at once.
AE.preload(CLICK, (loaded) => {
    if (!loaded) {
        console.log('could not load ' + CLICK);
        __exit();
        return;
    }
    const id = AE.play2d(CLICK, false, VOLUME); // not looping; -1 when it cannot play
    if (id < 0) {
        console.log('no sound device: ' + CLICK + ' not played');
        __exit();
        return;
    }
    console.log('playing ' + CLICK + ', ' + AE.getDuration(id).toFixed(2) + ' s');
    AE.setFinishCallback(id, (finishedId, path) => {
        console.log(path + ' played to its end');
        __exit();
    });
});

window.gameTick = () => {}; // the engine runs the audio's updates between frames

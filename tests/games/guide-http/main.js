// HTTP: jsb.XMLHttpRequest as in a browser, for small requests whose answer the script reads; jsb.Downloader for
// files written straight to disk. Both answer on later frames. The server comes on the command line:
//     halvorune --server=http://127.0.0.1:8080
const server = (jsb.process.argv.find((a) => a.startsWith('--server=')) || '--server=http://127.0.0.1:8080')
    .slice('--server='.length);
const files = jsb.FileUtils.getInstance();

// First the scores, as parsed JSON ...
const request = new jsb.XMLHttpRequest();
request.open('GET', server + '/scores.json');
request.responseType = 'json';
request.timeout = 5000; // milliseconds
request.onload = () => {
    if (request.status === 200) {
        console.log('best score: ' + request.response.best);
    } else {
        console.log('the server answered ' + request.status);
    }
    downloadLevel();
};
request.onerror = () => {
    console.log('no answer from ' + server);
    __exit();
};
request.send();

// ... then a level, into a file of the writable folder.
function downloadLevel() {
    const downloader = new jsb.Downloader();
    downloader.onSuccess = (task) => {
        const bytes = files.getStringFromFile(task.storagePath).length;
        console.log('downloaded ' + task.requestURL + ': ' + bytes + ' bytes');
        __exit();
    };
    downloader.onError = (task, code, internalCode, message) => {
        console.log('the download failed: ' + message);
        __exit();
    };
    downloader.createDownloadTask(server + '/level1.txt', files.getWritablePath() + 'level1.txt');
}

window.gameTick = () => {};

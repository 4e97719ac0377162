// Hot update: newer game files fetched from a server and installed into a folder of the writable folder, which
// then leads the search paths, so that the game finds the new files first. The game knows its version and where
// the server's manifest is from its local manifest; the server's manifest names the newer version and its files.
//     halvorune --server=http://127.0.0.1:8080
const server = (jsb.process.argv.find((a) => a.startsWith('--server=')) || '--server=http://127.0.0.1:8080')
    .slice('--server='.length);
const files = jsb.FileUtils.getInstance();
const storage = files.getWritablePath() + 'update/';

// The event codes a manager reports.
const Event = { NO_LOCAL_MANIFEST: 0, MANIFEST_DOWNLOAD_FAILED: 1, MANIFEST_PARSE_FAILED: 2, NEW_VERSION_FOUND: 3,
                ALREADY_UP_TO_DATE: 4, UPDATE_PROGRESSION: 5, ASSET_UPDATED: 6, UPDATE_ERROR: 7, UPDATE_FINISHED: 8,
                UPDATE_FAILED: 9, DECOMPRESS_FAILED: 10 };

// A shipped game carries this file (often named project.manifest); here it is written for the server given.
const localManifest = files.getWritablePath() + 'local.manifest';
files.writeStringToFile(JSON.stringify({
    version: '1.0',
    packageUrl: server + '/files/',                  // where the files of a newer version are
    remoteManifestUrl: server + '/project.manifest', // the newest manifest: its version and its files' md5 sums
    assets: {},
    searchPaths: [],
}), localManifest);

// Made at every start: it puts the folder of an earlier update first in the search paths.
const manager = new jsb.AssetsManager(localManifest, storage);
console.log('greeting: ' + files.getStringFromFile('greeting.txt').trim());
// The manifest's md5 sums tell which files changed; the bytes that arrive are checked only by the game's own test,
// which answers false to refuse a file. This one holds each file to the size its manifest gives.
manager.setVerifyCallback((path, asset) => files.getFileSize(path) === asset.size);
manager.setEventCallback((event) => {
    switch (event.getEventCode()) {
        case Event.ALREADY_UP_TO_DATE:
            console.log('up to date at version ' + manager.getLocalManifest().getVersion());
            __exit();
            break;
        case Event.UPDATE_FINISHED:
            console.log('updated to version ' + manager.getLocalManifest().getVersion() + ': restarting');
            __restartVM(); // the new files are used from the next start on
            break;
        case Event.UPDATE_ERROR: // one file: the update goes on with the others, then fails
            console.log('could not update ' + event.getAssetId() + ': ' + event.getMessage());
            break;
        case Event.NO_LOCAL_MANIFEST:
        case Event.MANIFEST_DOWNLOAD_FAILED:
        case Event.MANIFEST_PARSE_FAILED:
        case Event.UPDATE_FAILED:
        case Event.DECOMPRESS_FAILED:
            console.log('no update: ' + event.getMessage());
            __exit();
            break;
        default: // progress, and each file as it arrives
            break;
    }
});
manager.update();

window.gameTick = () => {};

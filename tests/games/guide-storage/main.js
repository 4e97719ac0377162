// The local store and the writable folder: both are kept between runs, per executable name
// (~/.local/share/<executable name>/).
const store = sys.localStorage; // keys and values are text; a SQLite database underneath
const runs = Number(store.getItem('runs') || 0) + 1;
store.setItem('runs', runs);
console.log('run number ' + runs);

// Files the game writes go into the writable folder; the game's own folder is read-only to it.
const files = jsb.FileUtils.getInstance();
const notes = files.getWritablePath() + 'notes.txt';
const before = files.isFileExist(notes) ? files.getStringFromFile(notes) : '';
files.writeStringToFile(before + 'run ' + runs + '\n', notes);
console.log('notes.txt holds ' + files.getStringFromFile(notes).trim().split('\n').length + ' line(s)');
__exit();

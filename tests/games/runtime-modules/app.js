// A module: its requires resolve against its own folder.
var lib = requireModule('lib');
var again = requireModule('lib');
var quoted = requireModule("it's");
exports.libName = lib.name;
exports.sameExports = lib === again;
exports.quotedDir = quoted.dir;

exports.dir = currentScriptDir;

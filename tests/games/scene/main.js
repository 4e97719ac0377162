// The scene graph and the geometry shapes seen from script. Bad calls are marked for the native test, which reads
// their log lines; everything else is checked here. A script that stops early is a failed check of its own.
require('check.js');
require('geometry.js');
check('geometry.js ran to its end', globalThis.geometryDone === true);
require('node.js');
check('node.js ran to its end', globalThis.nodeDone === true);
finish();

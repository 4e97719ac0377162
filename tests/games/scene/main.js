// The scene graph and the geometry shapes seen from script. Bad calls are marked for the native test, which reads
// their log lines; everything else is checked here.
require('check.js');
require('geometry.js');
finish();

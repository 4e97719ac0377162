// The property-list parser: XML property lists become plain script values.
require('check.js');

var parser = jsb.PlistParser.getInstance();
check('getInstance gives the same object twice', parser === jsb.PlistParser.getInstance());

function plist(body) {
    return '<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0">' + body + '</plist>';
}

var dict = parser.parse(plist('<dict><key>a</key><string>x</string><key>n</key><integer>7</integer>' +
    '<key>nested</key><dict><key>ok</key><true/></dict></dict>'));
checkEq('dictionary with a string', dict && dict.a, 'x');
checkEq('dictionary with an integer', dict && dict.n, 7);
checkEq('nested dictionary', dict && dict.nested && dict.nested.ok, true);

var list = parser.parse(plist('<array><integer>1</integer><real>2.5</real><true/><false/><string>s</string></array>'));
checkEq('array of values', JSON.stringify(list), '[1,2.5,true,false,"s"]');

var lines = parser.parse(plist('<dict><key>text</key><string>first\nsecond</string></dict>'));
checkEq('a line break in a string becomes a space', lines && lines.text, 'first second');

// Keys and strings holding JSON's own characters stay what they are and add nothing.
var tricky = parser.parse(plist('<dict><key>a"b</key><string>x","injected":"y</string>' +
    '<key>back\\slash</key><string>tab\there \\u0041</string></dict>'));
checkEq('a quote in a key', tricky && Object.keys(tricky).sort().join('|'), 'a"b|back\\slash');
checkEq('a quote in a string', tricky && tricky['a"b'], 'x","injected":"y');
checkEq('nothing injected', tricky && tricky.injected, undefined);
checkEq('backslash and tab in a string', tricky && tricky['back\\slash'], 'tab\there \\u0041');
// Numbers are numbers only when they are; other text in a number element cannot add keys either.
var numbers = parser.parse(plist('<dict><key>n</key><integer> -12 </integer><key>r</key><real>1.5e3</real>' +
    '<key>bad</key><integer>1,"injected":2</integer></dict>'));
checkEq('numbers with white space', numbers && numbers.n, -12);
checkEq('a real with an exponent', numbers && numbers.r, 1500);
checkEq('a number element holding other text stays text', numbers && numbers.bad, '1,"injected":2');
checkEq('nothing injected through a number', numbers && numbers.injected, undefined);
var entity = parser.parse(plist('<dict><key>k</key><string>&lt;&amp;&quot;</string></dict>'));
checkEq('entities decoded', entity && entity.k, '<&"');

checkEq('a key left without a value', parser.parse(plist('<dict><key>when</key><date>2020-01-01T00:00:00Z</date></dict>')), null);
checkEq('the empty text', parser.parse(''), null);
checkEq('malformed XML', parser.parse('<plist><dict><key>a'), null);

mark('two arguments');
checkEq('parse with two arguments', parser.parse('a', 'b'), undefined);
mark('boolean text');
checkEq('parse of a boolean', parser.parse(true), undefined);
mark('bad input done');
finish();

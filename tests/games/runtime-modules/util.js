exports.from = 'util.js';

globalThis.libEvaluations = (globalThis.libEvaluations || 0) + 1;
exports.name = 'lib';

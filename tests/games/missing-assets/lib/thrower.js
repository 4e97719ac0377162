// Throws from a module, so that the report names the module as the game wrote it.
module.exports = {
    boom: function () { throw new Error('boom in every frame'); }
};

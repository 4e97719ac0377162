#pragma once

// Small uniform blocks rebound at every draw, given to GL as default-block uniforms. Binding a different uniform
// buffer before each draw costs the driver far more than setting the same bytes with one glUniform4fv, so the
// device compiles such a block as `uniform highp vec4 <block>[K]`, each member a macro reading its std140 place in
// the array, and at draw sends the bound range's bytes from the buffer's host copy when they changed.

#include <cstdint>
#include <string>
#include <vector>

namespace qz::gfx {

// Blocks of at most this many vec4 (256 bytes) are candidates: the per-model block is 224 bytes. Beyond that a
// buffer bind costs less than the copy, and the array eats into the stage's default uniform vectors (224 at least
// in a fragment shader).
inline constexpr uint32_t kGLES3MaxUniformVectors = 16;

// The blocks the device reads as vectors, by name: the per-model block, which the forward pipeline binds anew
// before each model's draw.
inline constexpr const char *kGLES3VectorBlockNames[] = {"QZLocal"};

// A std140 block declaration found in a GLSL source: where it is and the macros that read its members.
struct GLES3VectorBlockDeclaration {
    size_t begin{0}; // the declaration's first character (its layout qualifier, else `uniform`)
    size_t end{0};   // one past its closing `;`
    uint32_t vectors{0}; // its std140 size in vec4
    std::vector<std::pair<std::string, std::string>> members; // name, expression over the array
};

// Every declaration of the block `name` in `source`; false when one is not a form the device can rewrite: a
// std140 block without an instance name whose members are float, vec2, vec3, vec4 or mat4 (no arrays, no
// structures, no comments in it), of at most kGLES3MaxUniformVectors vec4.
bool gles3FindVectorBlock(const std::string &source, const std::string &name,
                          std::vector<GLES3VectorBlockDeclaration> &declarations);

// Replaces the declarations found in `source` (found by gles3FindVectorBlock in it) with the array of `vectors`
// vec4 named after the block and the members' macros.
void gles3RewriteVectorBlock(std::string &source, const std::string &name,
                             const std::vector<GLES3VectorBlockDeclaration> &declarations, uint32_t vectors);

} // namespace qz::gfx

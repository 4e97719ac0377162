#pragma once

// Reads on the hot paths of argument conversion (record properties, string arguments), declared apart from the
// wrapper's widely included headers so that they can change without rebuilding every binding unit.

#include <string>

#include <v8.h>

namespace se {

class Object;
class Value;

// One property of `object` by a name of static storage (a string literal, as record fields name their
// properties): one look-up, no presence test first, the name's script string found again by the text's address
// (and checked against the text).
// A property holding undefined or null reads as absent: false then, and `out` is undefined.
bool readPresentProperty(const Object *object, const char *name, Value *out);

// Several properties of one object read as readPresentProperty reads each, in one handle scope with the object's
// handle and the context taken once: out[i] for names[i]. Bit i of the result is set when names[i] is present (at
// most 32 names; the rest are not read).
uint32_t readPresentProperties(const Object *object, const char *const *names, size_t count, Value *out);

namespace internal {

// The UTF-8 text of a script string. Short strings seen before (the names a script passes as literals, which
// are one string object each) are found by the string object's identity and copied from what was read the
// first time, without asking V8 for their length and bytes again.
void textOf(v8::Isolate *isolate, v8::Local<v8::String> text, std::string *out);

// Forgets the maps found to give objects with no linked native object; every collection does, as maps may move or
// die in it.
void forgetUnlinkedMaps();

} // namespace internal

} // namespace se

#pragma once

namespace se {
class Object;
}

// Module registration callback of the audio module's hand-written bindings: "getPCMHeader" and
// "getOriginalPCMBuffer" on the "AudioEngine" class object the generated audio bindings made on "jsb".
bool register_all_audio_manual(se::Object *global);

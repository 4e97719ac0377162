#pragma once

// One damaged WAV file for each refusal of the reader, with the line the refusal writes. Shared by the reader's
// own table and the engine's table of files that must never be heard.

#include <string>
#include <vector>

#include "audio/AudioTestSupport.h"

namespace qz::audiotest {

struct BadWav {
    std::string name;
    std::string bytes;
    std::string message; // the refusal line, without the newline the message ends in
};

inline std::vector<BadWav> badWavFiles() {
    const std::string fmt16 = fmtBody(1, 2, 44100, 16);
    const std::string someData(40, '\x01');
    auto header = [](const std::string &form, uint32_t size) {
        std::string out = "RIFF";
        put32(out, size);
        return out + form;
    };
    std::vector<BadWav> files;
    files.push_back({"short-header", std::string("RIFF\x10\x00\x00\x00", 8), "actual 8 < 44"});
    files.push_back({"not-riff", header("WAVE", 4).replace(0, 4, "RIFX"), "wav != RIFF"});
    files.push_back({"riff-size-3", header("WAVE", 3), "riffSize 3 < 4"});
    files.push_back({"not-wave", header("AVI ", 4), "missing WAVE"});
    // The RIFF size promises a chunk header the file does not hold.
    files.push_back({"cut-chunk-header", header("WAVE", 4 + 8) + "fmt ", "actual 4 != 8"});
    files.push_back({"chunk-beyond-riff", riff({{"fmt ", fmt16, 100}}), "chunkSize 116 > remaining 16"});
    files.push_back({"two-fmt", riff({{"fmt ", fmt16}, {"fmt ", fmt16}, {"data", someData}}), "multiple fmt"});
    files.push_back({"fmt-size-1", riff({{"fmt ", "\x01"}}), "chunkSize 1 < 2"});
    {
        // "fmt " claims 16 bytes that the file does not have.
        std::string cut = header("WAVE", 4 + 8 + 16) + "fmt ";
        put32(cut, 16);
        files.push_back({"cut-format-tag", cut, "actual 0 != 2"});
        std::string cutBody = cut + fmt16.substr(0, 6);
        files.push_back({"cut-format-body", cutBody, "actual 4 != 14"});
    }
    files.push_back({"adpcm", riff({{"fmt ", fmtBody(2, 2, 44100, 16)}, {"data", someData}}), "unsupported format 2"});
    files.push_back({"pcm-fmt-14", riff({{"fmt ", fmt16.substr(0, 14)}, {"data", someData}}), "chunkSize 14 < minSize 16"});
    files.push_back({"extensible-fmt-18", riff({{"fmt ", fmtBody(0xFFFE, 2, 44100, 16).substr(0, 18)}, {"data", someData}}),
                     "chunkSize 18 < minSize 40"});
    files.push_back({"extensible-adpcm", riff({{"fmt ", fmtBody(0xFFFE, 2, 44100, 16, 2)}, {"data", someData}}),
                     "unsupported format 2"});
    files.push_back({"three-channels", riff({{"fmt ", fmtBody(1, 3, 44100, 16)}, {"data", someData}}), "unsupported channels 3"});
    files.push_back({"rate-0", riff({{"fmt ", fmtBody(1, 2, 0, 16)}, {"data", someData}}), "samplerate 0 == 0"});
    // A rate the audio library reads as -1: it would neither play the buffer nor end it.
    files.push_back({"rate-max", riff({{"fmt ", fmtBody(1, 2, 0xFFFFFFFFU, 16)}, {"data", someData}}),
                     "samplerate 4294967295 > 768000"});
    files.push_back({"rate-above-768k", riff({{"fmt ", fmtBody(1, 1, 768001, 16)}, {"data", someData}}),
                     "samplerate 768001 > 768000"});
    files.push_back({"12-bit", riff({{"fmt ", fmtBody(1, 2, 44100, 12)}, {"data", someData}}),
                     "bitsPerSample 12 != 8 or 16 or 24 or 32"});
    files.push_back({"data-first", riff({{"data", someData}, {"fmt ", fmt16}}), "data not preceded by fmt"});
    files.push_back({"two-data", riff({{"fmt ", fmt16}, {"data", someData}, {"data", someData}}), "multiple data"});
    files.push_back({"partial-chunk", riff({{"fmt ", fmt16}, {"data", someData}}, 5) + std::string(5, '\0'), "partial chunk at end of RIFF, remaining 5"});
    files.push_back({"no-data", riff({{"fmt ", fmt16}}), "missing data"});
    return files;
}

} // namespace qz::audiotest

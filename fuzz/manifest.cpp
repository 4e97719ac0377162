// Two manifests from arbitrary bytes (split at the first 0xFF byte, else in halves): both parsed, compared both
// ways, their unfinished units collected, download states and "updating" written, and the documents saved to
// memory. A saved document must read back with the same assets.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "extensions/assets-manager/Manifest.h"

using qz::IntrusivePtr;
using qz::extension::DownloadUnits;
using qz::extension::Manifest;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string input(reinterpret_cast<const char *>(data), size);
    const size_t split = input.find('\xff');
    const std::string first = split == std::string::npos ? input.substr(0, size / 2) : input.substr(0, split);
    const std::string second = split == std::string::npos ? input.substr(size / 2) : input.substr(split + 1);

    IntrusivePtr<Manifest> local(new Manifest(first, "/scratch/"));
    IntrusivePtr<Manifest> remote(new Manifest(second, "/scratch/"));
    const auto forward = local->diffWith(*remote);
    const auto backward = remote->diffWith(*local);
    if (forward.size() != backward.size()) abort();
    DownloadUnits units;
    local->collectUnfinishedUnits(&units);
    remote->collectUnfinishedUnits(&units);
    (void)local->sameVersionAs(*remote);
    (void)qz::extension::compareVersionStrings(local->getVersion(), remote->getVersion());
    (void)remote->getSearchPaths();

    int32_t state = 0;
    for (const auto &[key, diff] : forward) remote->setAssetDownloadState(key, state++ % 4);
    remote->setUpdating(true);
    (void)local->serialize();
    const std::string saved = remote->serialize();

    if (remote->isLoaded()) {
        Manifest reread(saved, "/scratch/");
        if (!reread.isLoaded() || reread.getAssets().size() != remote->getAssets().size()) abort();
        for (const auto &[key, asset] : remote->getAssets()) {
            auto found = reread.getAssets().find(key);
            if (found == reread.getAssets().end() || found->second.md5 != asset.md5 || found->second.path != asset.path) {
                abort();
            }
        }
    }
    return 0;
}

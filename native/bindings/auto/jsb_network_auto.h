#pragma once

#include "bindings/kit/jsb_kit_fwd.h"

// Registration callback 7: the downloader and its two records as "Downloader", "DownloadTask" and
// "DownloaderHints" on `jsb`.
bool register_all_network(se::Object *global);

namespace jsb {
kit::Unit &networkUnit();
} // namespace jsb

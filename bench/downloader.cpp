// One 256 MiB file from a loopback server: through the downloader (header request, content transfer on its
// worker, the main-thread tick that renames the file and reports success) against a plain easy-interface
// transfer that writes with fwrite. The body is generated as it is sent; nothing large is stored. Time runs from
// the request to the file being in place.

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>

#include "network/Downloader.h"
#include "network/LoopbackServer.h"
#include "network/NetworkTestSupport.h"
#include "platform/linux/FileUtils-linux.h"

namespace {

constexpr size_t kFileSize = size_t{256} << 20;
constexpr size_t kChunk = size_t{1} << 20;

// Serves kFileSize bytes of a repeating pattern, 1 MiB per send.
void serveLargeFile(const qz::test::HttpExchange &request, qz::test::Reply &reply) {
    static const std::string chunk = []() {
        std::string bytes(kChunk, '\0');
        for (size_t i = 0; i < kChunk; ++i) bytes[i] = static_cast<char>(i * 31 + i / 4093);
        return bytes;
    }();
    if (!reply.send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kFileSize) + "\r\nConnection: close\r\n\r\n")) {
        return;
    }
    if (request.method == "HEAD") return;
    for (size_t sent = 0; sent < kFileSize; sent += kChunk) {
        if (!reply.send(chunk)) return;
    }
}

struct Fixture {
    Fixture() : server(serveLargeFile) {
        char pattern[] = "/tmp/qz-bench-download-XXXXXX";
        folder = mkdtemp(pattern);
        files = qz::FileUtilsLinux::createInstance();
    }
    ~Fixture() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    qz::test::LoopbackServer server;
    std::filesystem::path folder;
    qz::FileUtils *files{nullptr};
};

Fixture &fixture() {
    static Fixture instance;
    return instance;
}

size_t writeToFile(char *data, size_t size, size_t count, void *file) {
    return fwrite(data, size, count, static_cast<FILE *>(file));
}

void BM_PlainEasyTransfer(benchmark::State &state) {
    Fixture &f = fixture();
    const std::string path = (f.folder / "plain.bin").string();
    for (auto _ : state) {
        FILE *file = fopen(path.c_str(), "wb");
        CURL *curl = curl_easy_init();
        curl_easy_setopt(curl, CURLOPT_URL, f.server.url("/large").c_str());
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &writeToFile);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, file);
        const CURLcode result = curl_easy_perform(curl);
        curl_easy_cleanup(curl);
        fclose(file);
        if (result != CURLE_OK || std::filesystem::file_size(path) != kFileSize) state.SkipWithError("transfer failed");
        state.PauseTiming();
        std::filesystem::remove(path);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}

void BM_Downloader(benchmark::State &state) {
    Fixture &f = fixture();
    const std::string path = (f.folder / "downloaded.bin").string();
    qz::test::EngineLoop loop;
    qz::network::Downloader downloader;
    bool done = false;
    bool failed = false;
    downloader.onFileTaskSuccess = [&](const qz::network::DownloadTask &) { done = true; };
    downloader.onTaskError = [&](const qz::network::DownloadTask &, int32_t, int32_t, const std::string &) {
        done = true;
        failed = true;
    };
    for (auto _ : state) {
        done = false;
        auto task = downloader.createDownloadFileTask(f.server.url("/large"), path, "large");
        // The engine's frame loop, at its default 60 frames per second.
        while (!done) {
            std::this_thread::sleep_for(std::chrono::microseconds(16667));
            loop.tick();
        }
        task.reset();
        if (failed || std::filesystem::file_size(path) != kFileSize) state.SkipWithError("download failed");
        state.PauseTiming();
        std::filesystem::remove(path);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}

BENCHMARK(BM_PlainEasyTransfer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(7);
BENCHMARK(BM_Downloader)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(7);

} // namespace

BENCHMARK_MAIN();

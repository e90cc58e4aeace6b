// The records waiting for the game server (server-queue.jsonl in the data folder): any content
// loads within the bound, read line by line, and every record it gives can be sent.

#include <filesystem>

#include "TovrenSdk/WaitingRecords.h"
#include "fuzz/FuzzTarget.h"
#include "platform/FileUtil.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::QuietLog();
    static const fs::path dir = fuzz::ScratchDir("queue");
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string path = (dir / "server-queue.jsonl").string();
    FileUtil::WriteAtomic(path, fuzz::Text(data, size));
    const Tovren::WaitingRecords::Limits limits{50, 2000};
    {
        Tovren::WaitingRecords queue(path);
        queue.Load(limits);
        fuzz::Require(queue.size() <= limits.records, "within the record bound");
        while (!queue.empty()) {
            auto r = queue.PopFront();
            fuzz::Require(r.kept && r.bytes > 0, "what came from the file is kept there");
            (void)r.payload.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
        }
    }
    fs::remove_all(dir);
    return 0;
}

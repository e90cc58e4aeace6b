// The SDK's records against the game server's schemas, both ways, through the server's own
// check (server/scripts/protocol-contract.sh): an event or a field one side has and the other has
// not fails here.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "tests/TovrenSdk/protocol/GameServer.h"

namespace {

TEST(ProtocolContractTest, EveryRecordMatchesTheServersSchemas) {
    if (!gameserver::NodeAvailable())
        GTEST_SKIP() << "node and npm are not installed: the server's schemas cannot be read here";
    const std::string command = "timeout 900 bash '" + std::string(TH_GAME_SERVER_DIR) +
                                "/scripts/protocol-contract.sh' '" + std::string(TH_TOVREN_TOOL) + "' 2>&1";
    FILE* out = popen(command.c_str(), "r");
    ASSERT_NE(out, nullptr);
    std::string text;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, out)) text += buffer;
    const int status = pclose(out);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;
}

}  // namespace

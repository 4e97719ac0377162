#pragma once

// One shared run of a test game that talks to a server of the test's own on 127.0.0.1:
// `class MyGame : public qztest::ServedGameRun<MyGame>` with `kGame` as for SharedGameRun and
// `static void answer(const qz::test::HttpExchange &, qz::test::Reply &)`. The server starts before the game and
// lives to the end of the process, past the game, which may leave a transfer running when it ends. prepare()
// writes server.js, giving the game the server's address as `serverBase` and a port where nothing listens as
// `closedPort`.
#include <gtest/gtest.h>

#include <string>

#include "bindings/manual/SharedGameRun.h"
#include "network/LoopbackServer.h"

namespace qztest {

template <typename Suite>
class ServedGameRun : public SharedGameRun<Suite> {
public:
    static qz::test::LoopbackServer *server() {
        static auto *instance = new qz::test::LoopbackServer(Suite::answer);
        return instance;
    }
    static void prepare(const GameFolder &folder) {
        ASSERT_TRUE(server()->listening());
        folder.writeFile("server.js", "var serverBase = '" + server()->url("") + "'; var closedPort = " +
                                          std::to_string(qz::test::LoopbackServer::closedPort()) + ";\n");
    }
};

} // namespace qztest

// Opens a box in a second process: box_lock_helper <folder> <box> [hold]. Exits 3 when the
// box is locked; with "hold" it prints "opened <size>" and keeps the box open until its
// standard input closes.
#include <cstdio>
#include <iostream>
#include <string>

#include "platform/box/box_store.h"
#include "platform/log/log.h"

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    kv::setLogEcho(false);
    kv::BoxStore store;
    store.init(QString::fromLocal8Bit(argv[1]));
    try {
        auto box = store.openUntypedBox(QString::fromLocal8Bit(argv[2]));
        std::printf("opened %lld\n", static_cast<long long>(box.size()));
        std::fflush(stdout);
        if (argc > 3 && std::string(argv[3]) == "hold") {
            std::string line;
            while (std::getline(std::cin, line)) {
            }
        }
        return 0;
    } catch (const kv::BoxLockedError& e) {
        std::printf("locked: %s\n", e.what());
        return 3;
    } catch (const kv::BoxError& e) {
        std::printf("failed: %s\n", e.what());
        return 4;
    }
}

// Exports one C function that returns 0, and no `korvane_main`.
extern "C" int korvane_not_an_app() {
    return 0;
}

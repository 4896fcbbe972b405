// kovalith-tui: the terminal program.
#include "tui_main.h"

#include "platform/process.h"

int main(int argc, char** argv) {
    kovalith::ignore_file_size_signal();
    return kovalith::tui_main(argc, argv);
}

// The entry of the desktop program `kovalith`.
#include "desktop.h"

#include "platform/process.h"

int main(int argc, char** argv) {
    kovalith::ignore_file_size_signal();
    return kovalith::run_desktop(argc, argv);
}

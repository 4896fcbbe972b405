// The entry of the desktop program `kovalith`.
#include "desktop.h"

int main(int argc, char** argv) { return kovalith::run_desktop(argc, argv); }

// kovalith-tui: the terminal program.
#include "tui_main.h"

int main(int argc, char** argv) { return kovalith::tui_main(argc, argv); }

// The process's entry point for a program written against win32/win32.h: it runs the
// program's WinMain on a simulated machine (see run.h).
#include "sim/main/run.h"

int main(int argc, char** argv) {
    return sim::main::Main(argc, argv);
}

#include "host/host_main.h"

int main(int argc, char **argv) { return tavix::host::hostMain(argc, argv); }

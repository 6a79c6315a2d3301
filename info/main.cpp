// d88info: the entry function and nothing else.
#include "info/info.h"

int main(int argc, char** argv) { return info::infoMain(argc, argv); }

// d88extract: the entry function and nothing else.
#include "extract/extract.h"

int main(int argc, char** argv) { return extract::extractMain(argc, argv); }

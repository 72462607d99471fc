#include "demos/wobedit.h"

// WOBEdit [FILE.WOB]: the first argument, when there is one, is opened at
// start; any further ones are ignored, as a DOS program ignores them.
int main(int argc, char** argv) { return qox::wobedit::run(argc > 1 ? argv[1] : ""); }

// main() of GUI test binaries; a binary that defines its own main() does not pull this one in.
#include "wxglue/test_env.h"

int main(int argc, char** argv) { return wxglue::test::runAllTests(argc, argv); }

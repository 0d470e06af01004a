// The zarvo executable: the application with the real speech engine.
#include "app/kirish.h"

int main(int argc, char** argv) { return zarvo::kirish(argc, argv, {zarvo::whisperDvigateli(), {}}); }

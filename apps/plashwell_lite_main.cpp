// plashwell-lite: the compact build of the viewer, from the same sources.
#include "platform/application.h"
#include "viewer/main_dialog.h"

int main(int argc, char** argv) {
    InitPlatform(argc, argv);
    return MainEntry(kLiteBuild);
}

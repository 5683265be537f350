// plashwell: the water-ripple picture viewer.
#include "platform/application.h"
#include "viewer/main_dialog.h"

int main(int argc, char** argv) {
    InitPlatform(argc, argv);
    return MainEntry(kMainBuild);
}

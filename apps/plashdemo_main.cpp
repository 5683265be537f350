// plashdemo: a picture under water in one window.
#include "apps/demo_dialog.h"
#include "platform/application.h"

int main(int argc, char** argv) {
    InitPlatform(argc, argv);
    return plashdemo::MainEntry();
}

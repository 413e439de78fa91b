// Placeholder until the game module lands.
#include <pspkernel.h>
PSP_MODULE_INFO("Tumblerwerk", 0, 1, 1);
int main(int, char*[]) { return 0; }

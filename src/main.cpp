// Entry of the program: the whole start-up lives in the interface library.
#include "qt_ui/shell/app_qt.h"

int main(int argc, char *argv[])
{
    return app_qt::main(argc, argv);
}

/*
 * Hands the command line to runkarvelo, whose result becomes the exit code.
 */
#include "startup.h"

int main(int argc, char *argv[])
{
    return runkarvelo(argc, argv);
}

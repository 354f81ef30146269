// A host application built against the installed Kelvo package, the way an integrator builds
// theirs.
//   kelvo-package-host --version            checks the library against the headers

#include <kelvo/Kelvo.h>
#include <kelvo/Version.h>

#include <cstring>
#include <iostream>

int main(int argc, char *argv[])
{
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::cout << "headers " << KELVO_VERSION << ", library " << kelvo::version() << std::endl;
        return std::strcmp(KELVO_VERSION, kelvo::version()) == 0 ? 0 : 1;
    }
    std::cerr << "usage: kelvo-package-host --version" << std::endl;
    return 2;
}
